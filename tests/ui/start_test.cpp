#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#include "core/path_text.h"
#include "test_support.h"
#include "ui/speed_spin_box.h"
#include "ui_fixture.h"

namespace tarvo::test {
namespace {

namespace fs = std::filesystem;

// Hides the function of the same name in tarvo::test for the code below. This one takes a size and
// fills the file with "x"; text content needs the qualified name.
void write_file(const fs::path& path, std::size_t bytes = 1) {
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

// The form's Start with both tools stood in for: ffprobe tells of a 10 s 1920x1080 clip and
// ffmpeg exits at once with 0, writing nothing.
class StartTest : public UiTest {
  protected:
    // The tools and the clip are made ready before the window is built, and the input is set last
    // because the field does not exist until then.
    void SetUp() override {
        tools_.set("FAKE_OUT_FFPROBE", "width=1920\\nheight=1080\\nduration=10.0\\n");
        write_file(clip_);
        UiTest::SetUp();
        app->input_var->setText(q(clip_));
    }

    // A window of its own for a case of a table.
    void fresh_app() {
        app.reset();
        dialogs.boxes.clear();
        UiTest::SetUp();
        app->input_var->setText(q(clip_));
    }

    // Writes into the line edit inside the spin box. setValue takes numbers only and holds them to
    // the box's range, so it could not put "fast", "3.7" or an empty text there.
    void set_speed_text(const QString& text) {
        app->speed_spin->findChild<QLineEdit*>()->setText(text);
    }

    // Presses Start and waits for the job, if one began, to be reported; the log's lines.
    QStringList start_and_finish() {
        app->_start();
        // A refused Start meets both waits at once, so a caller has to look at the boxes or the
        // log to tell a refusal from a finished job. EXPECT is used because ASSERT cannot stand in
        // a function that returns a value.
        EXPECT_TRUE(wait_for([&] { return app->start_btn->isEnabled(); }));
        EXPECT_TRUE(wait_for([&] { return !app->job_running(); }));
        return log_lines();
    }

    // The line that names the two paths, or an empty text.
    QString starting_line() {
        for (const QString& line : log_lines()) {
            if (line.startsWith(QStringLiteral("Starting: "))) return line;
        }
        return {};
    }

    // A refusal has to leave the window as if Start had not been pressed. The box itself, the
    // folder and the bitrate field are checked by the tests, as they differ from case to case.
    void expect_untouched_after_refusal() {
        EXPECT_TRUE(app->start_btn->isEnabled());
        EXPECT_FALSE(app->stop_btn->isEnabled());
        EXPECT_EQ(app->status_var->text(), QStringLiteral("Ready"));
        EXPECT_FALSE(app->job_running());
    }

    // The order matters: clip_ is built from dir_, and members are initialised in the order in
    // which they are declared.
    TempDir dir_;
    FakeTools tools_;
    const fs::path clip_ = dir_ / "clip.mov";
};

// Start is pressed three times: with neither tool, with ffprobe alone and with ffmpeg alone. Each
// press has to give the same box, and each block ends the life of its tools before the next
// begins.
TEST_F(StartTest, MissingToolsGiveOneMissingBoxAndFfprobeIsNotTriedWithoutFfmpeg) {
    TempDir empty;
    const fs::path asked = dir_ / "asked.txt";
    {
        ScopedPath nothing(utf8_of(empty.path()));
        app->_start();
    }
    {
        FakeTools only_ffprobe({"ffprobe"}, true);
        only_ffprobe.set("FAKE_ARGS_FILE", utf8_of(asked));
        app->_start();
    }
    {
        FakeTools only_ffmpeg({"ffmpeg"}, true);
        app->_start();
    }
    EXPECT_EQ(boxes(),
              QStringList(3, QStringLiteral("error|Missing|ffmpeg/ffprobe not found in PATH")));
    EXPECT_FALSE(fs::exists(asked)) << "ffprobe was run";
    expect_untouched_after_refusal();
    EXPECT_EQ(drained_log(), QString());
}

// Some cases are wrong in two ways on purpose, such as a blank input with a folder not yet made,
// or a failing probe with a target of "abc". The one box expected fixes which check comes first.
TEST_F(StartTest, EachFailingCheckShowsItsOwnBoxAndOnlyTheFirst) {
    const fs::path never = dir_ / "never" / "made";
    const fs::path a_file = dir_ / "a file";
    write_file(a_file);
    const fs::path webm = dir_ / "in.webm";
    write_file(webm);
    // Making the link can fail, and its case is then skipped in the loop. The hard link has no
    // such way out and is expected to work.
    const bool linked = test::make_symlink(webm, dir_ / "link.webm");
    fs::create_hard_link(webm, dir_ / "hard.webm");
    // One more than the 255 that common file systems hold: found before any encoding.
    const std::string long_name = std::string(251, 'a') + ".webm";

    const struct {
        const char* what;
        // Runs after the window is new and its folder is set to "out", so a case changes just what
        // it is about and may replace that folder.
        std::function<void(App&)> arrange;
        QString box;  // "title|text", or its beginning when it ends in "..."
    } cases[] = {
        {"empty input", [](App& a) { a.input_var->clear(); }, "Error|Input file not found"},
        {"blank input, folder not made",
         [&](App& a) {
             a.input_var->setText(" \t ");
             a.folder_var->setText(q(never));
         },
         "Error|Input file not found"},
        {"input names nothing", [&](App& a) { a.input_var->setText(q(dir_ / "gone.mov")); },
         "Error|Input file not found"},
        {"folder names a file", [&](App& a) { a.folder_var->setText(q(a_file)); },
         "Error|Cannot create output folder: ..."},
        {"folder below a file", [&](App& a) { a.folder_var->setText(q(a_file / "sub")); },
         "Error|Cannot create output folder: ..."},
        {"output is the input",
         [&](App& a) {
             a.input_var->setText(q(webm));
             a.output_var->setText("in.webm");
             a.folder_var->clear();
         },
         "Error|Output file would overwrite the input file"},
        {"output is the input, spelt with ./",
         [&](App& a) {
             a.input_var->setText(q(webm));
             a.folder_var->setText(q(dir_.path() / "."));
             a.output_var->setText("./in.webm");
         },
         "Error|Output file would overwrite the input file"},
        {"output is a symbolic link to the input",
         [&](App& a) {
             a.input_var->setText(q(webm));
             a.folder_var->clear();
             a.output_var->setText("link.webm");
         },
         "Error|Output file would overwrite the input file"},
        {"output is a hard link to the input",
         [&](App& a) {
             a.input_var->setText(q(webm));
             a.folder_var->clear();
             a.output_var->setText("hard.webm");
         },
         "Error|Output file would overwrite the input file"},
        {"output name too long for the folder",
         [&](App& a) { a.output_var->setText(QString::fromStdString(long_name)); },
         "Error|Cannot write " + q(dir_ / "out" / long_name) + ": " +
             QString::fromStdString(std::make_error_code(std::errc::filename_too_long).message())},
#ifdef _WIN32
        {"output name with a character Windows refuses",
         [](App& a) { a.output_var->setText("alert?"); },
         "Error|Cannot write " + q(dir_ / "out" / "alert?.webm") +
             ": a file name cannot hold any of < > : \" | ? * or a control character"},
#endif
        {"output named as a partial file",
         [](App& a) { a.output_var->setText(".tarvo-partial-0123abcd"); },
         "Error|Cannot use the output name .tarvo-partial-0123abcd.webm: the program gives "
         "that form to its partial files"},
        {"label in no row",
         [](App& a) {
             a.keep_res_var->setChecked(false);
             a.res_combo->addItem("1280x721");
             a.res_combo->setCurrentText("1280x721");
         },
         "Error|Invalid resolution selection"},
        {"probe fails before the target is read",
         [&](App& a) {
             tools_.set("FAKE_EXIT_FFPROBE", "1");
             tools_.set("FAKE_ERR_FFPROBE", "  broken header \\n");
             a.target_entry->setText("abc");
         },
         "Error|ffprobe failed: broken header"},
        {"target does not read", [](App& a) { a.target_entry->setText("abc"); },
         "Error|Invalid target MB"},
        {"target not finite", [](App& a) { a.target_entry->setText("inf"); },
         "Error|Invalid target MB"},
        {"fixed bitrate with a point",
         [](App& a) {
             a.use_target_var->setChecked(false);
             a.vbit_entry->setText("8200.0");
         },
         "Error|Invalid video bitrate"},
        {"empty speed", [this](App&) { set_speed_text(QString()); }, "Error|Invalid speed"},
        {"speed in words", [this](App&) { set_speed_text("fast"); }, "Error|Invalid speed"},
        // Last: the folder stays for the cases after it.
        {"output names a folder",
         [&](App&) { fs::create_directories(dir_ / "out" / "output.webm" / "inner"); },
         "Error|Cannot write " + q(dir_ / "out" / "output.webm") + ": " +
             QString::fromStdString(std::make_error_code(std::errc::is_a_directory).message())},
    };
    for (const auto& c : cases) {
        // Windows lets only some users make symbolic links.
        if (!linked && std::string_view(c.what).find("symbolic") != std::string_view::npos)
            continue;
        SCOPED_TRACE(c.what);
        fresh_app();
        // The window is new for each case but the tools are not: without these two lines the
        // failing probe of one case would go on failing in the cases after it.
        tools_.set("FAKE_EXIT_FFPROBE", "0");
        tools_.set("FAKE_ERR_FFPROBE", "");
        app->folder_var->setText(q(dir_ / "out"));
        c.arrange(*app);
        // Read after the case has been arranged, because one case types a bitrate itself and that
        // text has to survive too.
        const QString vbit_before = app->vbit_entry->text();
        app->_start();

        const QStringList shown = boxes();
        // Shows that no second box followed the first, and keeps the index below within the list.
        ASSERT_EQ(shown.size(), 1) << shown.join(" / ").toStdString();
        const QString want = "error|" + c.box;
        // An ending of "..." marks a message that closes with the system's own words, which differ
        // between systems. The three dots are cut off and the rest is compared as a beginning.
        if (want.endsWith("...")) {
            EXPECT_TRUE(shown[0].startsWith(want.chopped(3))) << shown[0].toStdString();
            // want.size() - 3 is the length of the fixed beginning, so a longer box means that a
            // reason follows it.
            EXPECT_GT(shown[0].size(), want.size() - 3) << "no error text";
        } else {
            EXPECT_EQ(shown[0], want);
        }
        expect_untouched_after_refusal();
        EXPECT_EQ(drained_log(), QString());
        // The speed is read after the target bitrate has been worked out and written to its field.
        // In the two speed cases the field has therefore changed, and the next test checks its
        // value.
        if (!c.box.endsWith("Invalid speed")) {
            EXPECT_EQ(app->vbit_entry->text(), vbit_before);
        }
    }
    // The input is checked before the folder is made, so the case with a blank input must not have
    // created any part of this path.
    EXPECT_FALSE(fs::exists(never.parent_path()));
    EXPECT_TRUE(fs::exists(webm));
}

// Fixes how far Start gets before it reads the speed: the folder is made, with its missing
// parents, and the bitrate is written. The refusal takes neither back.
TEST_F(StartTest, UnreadableSpeedLeavesTheFolderAndTheComputedBitrate) {
    const fs::path folder = dir_ / "made" / "for it";
    app->folder_var->setText(q(folder));
    set_speed_text(QString());
    app->_start();
    EXPECT_EQ(boxes(), QStringList({"error|Error|Invalid speed"}));
    EXPECT_TRUE(fs::is_directory(folder));
    // The default target of 30 MB is 30 x 1,048,576 x 8 = 251,658,240 bits. Over 10 s that is
    // 25,165.8 kb/s, and less 192 for audio it leaves 24,973 with the fraction dropped.
    EXPECT_EQ(app->vbit_entry->text(), QStringLiteral("24973"));
    expect_untouched_after_refusal();
}

TEST_F(StartTest, DerivesTheOutputPath) {
    const fs::path out = dir_ / "out";
    const fs::path deep = dir_ / "a" / "b" / "c";
    const fs::path made = dir_ / "made first";
    // Blanks around a name go, and ".webm" is added unless the name ends in it in either case, so
    // "clip.mp4" becomes "clip.mp4.webm". An empty name turns into the clip's own with "_webm"
    // added, and an empty or blank folder means the clip's folder.
    const struct {
        QString folder;
        QString name;
        fs::path output;
        // Not always the parent of the output: a full path as the name decides where the output
        // goes, yet the folder in the form is made all the same.
        fs::path created;
    } cases[] = {
        {q(out), "clip", out / "clip.webm", out},
        {q(out), "  Clip.WEBM\t", out / "Clip.WEBM", out},
        {q(out), "clip.mp4", out / "clip.mp4.webm", out},
        {"  " + q(out) + "  ", "x", out / "x.webm", out},
        {q(made), q(dir_ / "elsewhere.webm"), dir_ / "elsewhere.webm", made},
        {"", "", dir_ / "clip_webm.webm", dir_.path()},
        {" ", "output.webm", dir_ / "output.webm", dir_.path()},
        {q(deep), "", deep / "clip_webm.webm", deep},
        // As Windows' folder dialog gives it: the log names the output in the system's form.
        {QString(q(out)).replace('\\', '/'), "slashes", out / "slashes.webm", out},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(utf8_of(c.output));
        fresh_app();
        app->folder_var->setText(c.folder);
        app->output_var->setText(c.name);
        start_and_finish();
        EXPECT_TRUE(boxes().isEmpty()) << boxes().join(" / ").toStdString();
        EXPECT_EQ(starting_line(), "Starting: " + q(clip_) + " -> " + q(c.output));
        EXPECT_TRUE(fs::is_directory(c.created));
    }
}

// Blanks around a typed path go, but a folder or a clip whose name really ends in one, as the
// file dialog gives it, is taken as it is: the output goes into the folder chosen, and no
// other folder is made beside it. Windows has no such names.
TEST_F(StartTest, NamesThatEndInABlankAreTakenAsTheyStand) {
#ifdef _WIN32
    GTEST_SKIP() << "no file name ends in a blank on Windows";
#else
    // A folder ending in a blank and a clip with blanks at both ends exist under exactly these
    // names, so trimming either text would lead to something else.
    const fs::path folder = dir_ / "Alerts ";
    fs::create_directories(folder);
    const fs::path clip = folder / " clip.mov ";
    write_file(clip);
    app->input_var->setText(q(clip));
    app->folder_var->setText(q(folder));
    start_and_finish();
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join(" / ").toStdString();
    EXPECT_EQ(starting_line(), "Starting: " + q(clip) + " -> " + q(folder / "output.webm"));
    // Would exist if the field had been trimmed before it was used, since Start makes a missing
    // folder.
    EXPECT_FALSE(fs::exists(dir_ / "Alerts"));
#endif
}

// Windows finds "Alerts" under "Alerts " as well, but not "Alerts \\output.webm": the blank
// goes, as the field is trimmed, wherever the two are one folder.
TEST_F(StartTest, AFolderTypedWithABlankAfterItIsTheFolderWithoutIt) {
    // The reverse of the test above: only the name without the blank exists here, so the typed
    // text has to be trimmed before it is taken as a folder to make.
    const fs::path folder = dir_ / "Alerts";
    fs::create_directories(folder);
    app->folder_var->setText(q(folder) + " ");
    start_and_finish();
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join(" / ").toStdString();
    EXPECT_EQ(starting_line(), "Starting: " + q(clip_) + " -> " + q(folder / "output.webm"));
}

TEST_F(StartTest, DefaultFormWritesTheComputedBitrateAndLogsTheSettings) {
    app->folder_var->setText(q(dir_ / "out"));
    app->_start();
    // The state during the run is checked before the wait below, after which the buttons are back.
    EXPECT_FALSE(app->start_btn->isEnabled());
    EXPECT_TRUE(app->stop_btn->isEnabled());
    EXPECT_EQ(app->status_var->text(), QStringLiteral("Running\u2026"));
    EXPECT_EQ(app->vbit_entry->text(), QStringLiteral("24973"));
    // In target mode the field shows the computed value but stays closed to typing.
    EXPECT_FALSE(app->vbit_entry->isEnabled());
    // The job may have logged lines of its own by now, so just the first two are compared.
    const QStringList first = log_lines().mid(0, 2);
    EXPECT_EQ(first,
              QStringList({"Starting: " + q(clip_) + " -> " + q(dir_ / "out" / "output.webm"),
                           "Video: 24973 kb/s | Audio: 192 kb/s | Two-pass: True | "
                           "Speed: 1 | Row-mt: True"}));
    ASSERT_TRUE(wait_for([&] { return app->start_btn->isEnabled(); }));
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(StartTest, ReadsAudioSpeedAndSwitchesByTheirOwnRules) {
    // Audio that is not a whole number counts as 192 without a box. The speed loses its fraction
    // towards zero, so 3.7 gives 3 and -0.5 gives 0, and 12 is taken as it is. The video bitrate
    // is 25,165.8 kb/s less the audio: 24973 with 192, 25037 with 128 and 25165 with 0.
    const struct {
        const char* audio;
        const char* speed;
        bool two_pass;
        bool row_mt;
        const char* line;
    } cases[] = {
        {"abc", "1", true, true,
         "Video: 24973 kb/s | Audio: 192 kb/s | Two-pass: True | Speed: 1 | Row-mt: True"},
        {"128.5", "1", true, true,
         "Video: 24973 kb/s | Audio: 192 kb/s | Two-pass: True | Speed: 1 | Row-mt: True"},
        {"", "1", true, true,
         "Video: 24973 kb/s | Audio: 192 kb/s | Two-pass: True | Speed: 1 | Row-mt: True"},
        {"128", "3.7", false, true,
         "Video: 25037 kb/s | Audio: 128 kb/s | Two-pass: False | Speed: 3 | Row-mt: True"},
        {"0", "12", true, false,
         "Video: 25165 kb/s | Audio: 0 kb/s | Two-pass: True | Speed: 12 | Row-mt: False"},
        {" 192 ", "-0.5", true, true,
         "Video: 24973 kb/s | Audio: 192 kb/s | Two-pass: True | Speed: 0 | Row-mt: True"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        fresh_app();
        app->folder_var->setText(q(dir_ / "out"));
        app->abit_entry->setText(c.audio);
        set_speed_text(c.speed);
        app->twopass_var->setChecked(c.two_pass);
        app->rowmt_var->setChecked(c.row_mt);
        const QStringList lines = start_and_finish();
        // Keeps lines[1], the settings line after "Starting: ", within the list.
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines[1], QString::fromUtf8(c.line));
        // The value used instead is not written back: "abc" still stands in the field after a run
        // with 192.
        EXPECT_EQ(app->abit_entry->text(), QString::fromUtf8(c.audio));
        EXPECT_TRUE(boxes().isEmpty());
    }
}

TEST_F(StartTest, FixedBitrateIsPassedOnAndTheFieldIsNotRewritten) {
    app->folder_var->setText(q(dir_ / "out"));
    app->use_target_var->setChecked(false);
    // The blanks are skipped when the number is read but stay in the field. With the target off
    // nothing is computed, so the text must not be replaced as it is in target mode.
    app->vbit_entry->setText(" -5 ");
    const QStringList lines = start_and_finish();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[1],
              "Video: -5 kb/s | Audio: 192 kb/s | Two-pass: True | Speed: 1 | "
              "Row-mt: True");
    EXPECT_EQ(app->vbit_entry->text(), QStringLiteral(" -5 "));
}

TEST_F(StartTest, AJobThatLeavesNoOutputIsReportedAsFailed) {
    app->folder_var->setText(q(dir_ / "out"));
    const QStringList lines = start_and_finish();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.back(), QStringLiteral("[X] Conversion failed or stopped."));
    EXPECT_EQ(lines.filter(QStringLiteral("$ ffmpeg")).size(), 2) << "two passes were run";
    EXPECT_EQ(app->status_var->text(), QStringLiteral("Error"));
    EXPECT_FALSE(app->stop_btn->isEnabled());
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(StartTest, AFinishedJobReportsItsOutputSize) {
    const fs::path out = dir_ / "out";
    tools_.set("FAKE_OUTPUT_BYTES", "5000000");
    app->folder_var->setText(q(out));
    const QStringList lines = start_and_finish();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.back(), "Success: " + q(out / "output.webm") + " (4.8 MB)")
        << lines.join("\n").toStdString();
    EXPECT_EQ(app->status_var->text(), QStringLiteral("Ready"));
    EXPECT_EQ(boxes(), QStringList({"info|Done|Finished. Output size: 4.8 MB"}));
    EXPECT_TRUE(app->start_btn->isEnabled());
    EXPECT_FALSE(app->stop_btn->isEnabled());

    // A second Start makes a new job of its own.
    dialogs.boxes.clear();
    // Cleared so that the single "Starting: " line counted below belongs to the second job.
    app->log_text->clear();
    const QStringList again = start_and_finish();
    EXPECT_EQ(again.filter(QStringLiteral("Starting: ")).size(), 1);
    EXPECT_EQ(boxes(), QStringList({"info|Done|Finished. Output size: 4.8 MB"}));
}

TEST_F(StartTest, AClipNamedAsALeftPartialFileIsConvertedNotSweptAway) {
    // What a crashed conversion left, an hour old, chosen to be converted again.
    const fs::path left = dir_ / ".tarvo-partial-0123abcd.webm";
    // The qualifier is needed, as the write_file above hides this one. The last argument gives the
    // file its age, which makes it look like something left behind by an earlier run.
    test::write_file(left, "part of a clip", 1);
    app->input_var->setText(q(left));
    app->output_var->setText("rescued");
    // With no folder given, the output goes into the clip's own folder, so the job works right
    // where the clip with the partial file's name lies.
    app->folder_var->clear();
    const QStringList lines = start_and_finish();
    EXPECT_FALSE(lines.filter(QStringLiteral("Starting: ")).isEmpty())
        << lines.join("\n").toStdString();
    EXPECT_EQ(test::read_file(left), "part of a clip");
}

TEST_F(StartTest, StopEndsTheRunAsFailedAndEachPressRepeats) {
    // The first pass never ends by itself, so the end of this run can come from Stop alone.
    tools_.set("FAKE_MODE_PASS1", "hang");
    app->folder_var->setText(q(dir_ / "out"));
    app->_stop();  // no job yet: nothing at all
    EXPECT_EQ(drained_log(), QString());
    EXPECT_EQ(app->status_var->text(), QStringLiteral("Ready"));

    app->_start();
    // Waits until the first pass is in the log, so that Stop meets a running encoder and not a job
    // that is still getting ready.
    ASSERT_TRUE(wait_for([&] { return drained_log().contains(QStringLiteral("-pass 1")); }));
    app->stop_btn->click();
    EXPECT_EQ(app->status_var->text(), QStringLiteral("Stopping\u2026"));
    // Stop stays open until the job has been reported, so a second press is possible and logs its
    // line again. Start stays closed all that time, which keeps a second job from beginning beside
    // the first.
    EXPECT_TRUE(app->stop_btn->isEnabled());
    EXPECT_FALSE(app->start_btn->isEnabled());
    app->stop_btn->click();
    ASSERT_TRUE(wait_for([&] { return app->start_btn->isEnabled(); }));

    const QStringList lines = log_lines();
    EXPECT_EQ(lines.filter(QStringLiteral("[!] Stopping\u2026")).size(), 2);
    EXPECT_EQ(lines.back(), QStringLiteral("[X] Conversion failed or stopped."));
    // Stopping the first pass ends the whole job: the second must not be started.
    EXPECT_EQ(lines.filter(QStringLiteral("-pass 2")).size(), 0);
    EXPECT_EQ(app->status_var->text(), QStringLiteral("Error"));
    EXPECT_FALSE(app->stop_btn->isEnabled());
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(StartTest, AnErrorOutOfTheJobIsLoggedAndReportedAsFailed) {
    // ffmpeg goes missing while the job looks at its input (the only ffprobe run in this
    // mode, held for a moment), so the first pass cannot be started.
    FakeTools only_these({"ffmpeg", "ffprobe"}, true);
    const fs::path asked = dir_ / "asked.txt";
    only_these.set("FAKE_ARGS_FILE", utf8_of(asked));
    only_these.set("FAKE_MODE_FFPROBE", "slow:1:2000");
    app->folder_var->setText(q(dir_ / "out"));
    app->use_target_var->setChecked(false);
    app->_start();
    // Counts the "--" lines in the record, one for each run. The file is opened anew at each poll,
    // and while it does not exist the count is 0.
    const auto runs_seen = [&] {
        std::ifstream in(asked);
        int runs = 0;
        for (std::string line; std::getline(in, line);) runs += line == "--";
        return runs;
    };
    // Start has returned by now, so its own look for the tools is over. The removal has to fall
    // between that and the first pass, and the held ffprobe run gives the time for it.
    ASSERT_TRUE(wait_for([&] { return runs_seen() >= 3; }));
    fs::remove(test::program_path(only_these.dir(), "ffmpeg"));
    ASSERT_TRUE(wait_for([&] { return app->start_btn->isEnabled(); }));

    const QStringList lines = log_lines();
    ASSERT_GE(lines.size(), 2);
    // The reason comes just before the closing line, which a job ended by an exception logs like
    // any other failed one.
    EXPECT_TRUE(lines[lines.size() - 2].startsWith(QStringLiteral("[X] Exception: ")))
        << lines.join("\n").toStdString();
    EXPECT_GT(lines[lines.size() - 2].size(), QStringLiteral("[X] Exception: ").size());
    EXPECT_EQ(lines.back(), QStringLiteral("[X] Conversion failed or stopped."));
    EXPECT_EQ(app->status_var->text(), QStringLiteral("Error"));
    EXPECT_FALSE(app->stop_btn->isEnabled());
}

TEST_F(StartTest, AWorkerThatCannotBeCreatedRestoresTheButtons) {
    app->folder_var->setText(q(dir_ / "out"));
    const auto real_launch = app->launch_worker;
    // Stands in for a system that has no thread left, with the same type of exception and error
    // code that std::thread uses for it.
    app->launch_worker = [](std::function<void()>) -> std::thread::id {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "thread");
    };
    app->_start();
    EXPECT_TRUE(app->start_btn->isEnabled());
    EXPECT_FALSE(app->stop_btn->isEnabled());
    EXPECT_EQ(app->status_var->text(), QStringLiteral("Error"));
    EXPECT_FALSE(app->job_running());
    const QStringList lines = log_lines();
    // The two lines of the start and the exception. There is no closing "Conversion failed" line,
    // because no job ran that could report its end.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("[X] Exception: thread")))
        << lines[2].toStdString();
    EXPECT_TRUE(boxes().isEmpty());

    // The window is not stuck: the next Start runs.
    app->launch_worker = real_launch;
    app->log_text->clear();
    const QStringList next = start_and_finish();
    ASSERT_FALSE(next.isEmpty());
    EXPECT_EQ(next.back(), QStringLiteral("[X] Conversion failed or stopped."));
}

TEST_F(StartTest, DestroyingTheWindowDuringARunStopsTheEncoder) {
    tools_.set("FAKE_MODE_PASS1", "hang");
    app->folder_var->setText(q(dir_ / "out"));
    app->_start();
    // The window has to be destroyed while the encoder runs. Without the wait it could go before
    // the job had started one.
    ASSERT_TRUE(wait_for([&] { return drained_log().contains(QStringLiteral("-pass 1")); }));
    app.reset();  // must neither hang nor touch the window afterwards
    // Lets the event loop run for a moment, so that anything the worker still sent to the window
    // would be delivered now, inside this test.
    QTest::qWait(20);
    // There is nothing left to compare: getting here without a hang or a crash is the result.
    SUCCEED();
}

}  // namespace
}  // namespace tarvo::test
