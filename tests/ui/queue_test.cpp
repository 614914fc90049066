#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "core/media_probe.h"
#include "core/path_text.h"
#include "core/size_math.h"
#include "test_support.h"
#include "ui/queue_page.h"
#include "ui/speed_spin_box.h"
#include "ui_fixture.h"

namespace tarvo::test {
namespace {

namespace fs = std::filesystem;

// Gives the bytes unchanged, as the stream is opened in binary mode. A file that cannot be opened
// reads as an empty string, so a comparison with "clip" fails for a missing file too.
std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What ffmpeg's banner and one progress line say halfway through a 10 s clip.
const char* const kHalfway =
    "  Duration: 00:00:10.00, start: 0.000000, bitrate: 5 kb/s\\n"
    "frame=   50 fps=25 time=00:00:05.00 speed=1.0x\\r";

// The Queue tab with both tools stood in for: ffprobe tells of a 10 s clip, each second pass
// writes a file of 1000 bytes.
class QueueTest : public UiTest {
  protected:
    // The tool settings come first, so they are in force when UiTest::SetUp builds the window. The
    // page belongs to that window and can be fetched only afterwards; a test that rebuilds the
    // window must fetch it again, or the pointer dangles.
    void SetUp() override {
        tools_.set("FAKE_OUT_FFPROBE", "width=160\\nheight=90\\nduration=10.0\\n");
        tools_.set("FAKE_OUTPUT_BYTES_PASS2", "1000");
        UiTest::SetUp();
        page = app->tab_queue;
        app->nb->setCurrentWidget(page);
    }

    fs::path clip(const fs::path& path) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "clip";
        return path;
    }

    // Through "Add clips…", as a user adds them.
    void add(const std::vector<fs::path>& clips) {
        QStringList chosen;
        for (const fs::path& path : clips) chosen << q(path);
        dialogs.files_answers.push_back(chosen);
        QTest::mouseClick(page->add_btn, Qt::LeftButton);
    }

    // Waits for both the queue and its current conversion to be over. The result is false when the
    // wait runs out of time, so callers assert it.
    bool queue_ended() {
        return wait_for([&] { return !app->queue_running() && !app->job_running(); });
    }

    // A click that starts nothing leaves the queue idle and this returns true at once, so a true
    // result does not prove that a clip was converted. Callers check the rows or the log as well.
    bool run_all() {
        QTest::mouseClick(page->start_btn, Qt::LeftButton);
        return queue_ended();
    }

    // A row that does not exist gives an invalid index and so an empty string, which makes the
    // comparison fail rather than crash.
    QString status(int row) const {
        return page->model->index(row, QueuePage::status_column).data().toString();
    }

    // Waits until the row's status reads `want`, draining the log as the window would.
    bool wait_for_status(int row, const QString& want) {
        return wait_for([&] {
            app->_poll_log_queue();
            return status(row) == want;
        });
    }

    // The old selection is cleared once, then each row is added with Select, which keeps the rows
    // chosen before it. The Rows flag widens the index in column 0 to the whole row.
    void select_rows(std::initializer_list<int> rows) {
        QItemSelectionModel* selection = page->view->selectionModel();
        selection->clear();
        for (int row : rows) {
            selection->select(page->model->index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    // Reads the log afresh at each call and keeps its order, so a result can be compared with the
    // order in which clips ran.
    QStringList lines_starting(const QString& start) {
        QStringList found;
        for (const QString& line : log_lines()) {
            if (line.startsWith(start)) found << line;
        }
        return found;
    }

    // Members are destroyed in reverse order, so the tool settings are released before the folder
    // that they may refer to is removed.
    TempDir dir_;
    FakeTools tools_;
    QueuePage* page = nullptr;
    // The status of a clip whose output has the 1000 bytes set in SetUp, "Done · 1000.0 B". The
    // two numbers must change together.
    const QString done_1000 = "Done \u00b7 " + QString::fromStdString(human_size_bytes(1000));
};

TEST_F(QueueTest, AddClipsOffersTheBrowseFiltersAndOpensWhereItWasLeft) {
    const fs::path a = clip(dir_ / "pack" / "follow.mov");
    const fs::path b = clip(dir_ / "pack" / "raid.mkv");
    add({a, b});
    // The cancelled dialog still counts as asked, but it must add no row and no log line: the
    // checks below find two rows and a single "Added 2 clips" line.
    add({});  // cancelled
    ASSERT_EQ(dialogs.asked.size(), 2u);
    EXPECT_EQ(dialogs.asked[0].filters,
              QStringList({"Video files (*.mov *.mp4 *.mkv *.webm *.avi)", "All files (*.*)"}));
    // The second dialog opens in the folder of the clips chosen in the first.
    EXPECT_EQ(dialogs.asked[1].folder, q(dir_ / "pack"));
    EXPECT_EQ(queue_rows(), QStringList({"follow.mov|Waiting|", "raid.mkv|Waiting|"}));
    EXPECT_EQ(log_lines(), QStringList({"Added 2 clips to the queue"}));
    const QAbstractItemModel* model = page->view->model();
    ASSERT_EQ(model->columnCount(), 3);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Clip"));
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Status"));
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Output"));
}

TEST_F(QueueTest, AQueueOfThreeInWhichOneFailsGoesOnToTheEnd) {
    const fs::path a = clip(dir_ / "follow.mov");
    const fs::path broken = clip(dir_ / "broken sub.mov");
    const fs::path c = clip(dir_ / "raid.mov");
    // FAKE_MATCH picks the tool runs that concern this clip, and settings ending in _MATCH apply
    // to those runs. The other two clips keep the default behaviour and succeed, while this one
    // gets through its first pass and fails in the second.
    tools_.set("FAKE_MATCH", "broken sub");
    tools_.set("FAKE_EXIT_PASS2_MATCH", "1");
    add({a, broken, c});
    ASSERT_TRUE(run_all());

    // The failed row names its output too, because the name was settled before the encoder ran;
    // the file itself must not exist, as checked further down.
    EXPECT_EQ(queue_rows(), QStringList({"follow.mov|" + done_1000 + "|" + q(dir_ / "follow.webm"),
                                         "broken sub.mov|Failed|" + q(dir_ / "broken sub.webm"),
                                         "raid.mov|" + done_1000 + "|" + q(dir_ / "raid.webm")}));
    const QStringList lines = log_lines();
    EXPECT_EQ(lines_starting("Starting: "),
              QStringList({"Starting: " + q(a) + " -> " + q(dir_ / "follow.webm"),
                           "Starting: " + q(broken) + " -> " + q(dir_ / "broken sub.webm"),
                           "Starting: " + q(c) + " -> " + q(dir_ / "raid.webm")}));
    // The failed clip has a "Video: " line as well, since its conversion did begin. That gives
    // three such lines but two "Success: " lines.
    EXPECT_EQ(lines_starting("Video: ").size(), 3);
    EXPECT_EQ(lines_starting("Success: "),
              QStringList({"Success: " + q(dir_ / "follow.webm") + " (1000.0 B)",
                           "Success: " + q(dir_ / "raid.webm") + " (1000.0 B)"}));
    EXPECT_EQ(lines.filter(QStringLiteral("[X] Conversion failed or stopped.")).size(), 1);
    EXPECT_EQ(lines.back(), QStringLiteral("Queue finished: 2 done, 1 failed, 0 stopped"));
    EXPECT_EQ(app->status_var->text(), QStringLiteral("Ready"));
    // A modal box would hold up the remaining clips until someone closed it, so failures go to the
    // log and the row instead.
    EXPECT_TRUE(boxes().isEmpty()) << "no box stops a queue";
    EXPECT_TRUE(app->start_btn->isEnabled());
    EXPECT_FALSE(app->stop_btn->isEnabled());
    EXPECT_TRUE(page->start_btn->isEnabled());
    EXPECT_FALSE(page->stop_btn->isEnabled());

    EXPECT_EQ(fs::file_size(dir_ / "follow.webm"), 1000u);
    EXPECT_EQ(fs::file_size(dir_ / "raid.webm"), 1000u);
    EXPECT_FALSE(fs::exists(dir_ / "broken sub.webm"));
    // Partial files must be gone from the output folder after the failure as well as after the
    // successes.
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
        EXPECT_EQ(utf8_of(entry.path().filename()).rfind(".tarvo-partial", 0), std::string::npos)
            << entry.path();
    }

    // Nothing is left waiting: another Convert all converts nothing again.
    app->log_text->clear();
    QTest::mouseClick(page->start_btn, Qt::LeftButton);
    EXPECT_EQ(log_lines(), QStringList({"[!] No clips are waiting in the queue"}));
    EXPECT_FALSE(app->queue_running());
}

TEST_F(QueueTest, ClipsThatCannotBeConvertedFailAloneWithALogLine) {
    const fs::path gone = clip(dir_ / "gone.mov");
    // With no output folder set, the output lies beside the clip with the extension .webm, which
    // for this clip is the clip itself. The same holds for partial_form below.
    const fs::path itself = clip(dir_ / "itself.webm");
    const fs::path unreadable = clip(dir_ / "unreadable.mov");
    const fs::path fine = clip(dir_ / "fine.mov");
    // Its output's name is one byte more than a file system's name may hold.
    const std::string long_stem(251, 'x');
    // The stem has 251 bytes, so with ".mov" the name has 255 and can be created, while with
    // ".webm" it has 256 and cannot.
    const fs::path long_named = clip(dir_ / (long_stem + ".mov"));
    // A clip in the form of a partial file that a crash left, an hour old: the conversion
    // into its folder after its turn must not sweep it away while it is listed.
    const fs::path partial_form = dir_ / ".tarvo-partial-0123abcd.webm";
    write_file(partial_form, "clip", 1);
    tools_.set("FAKE_MATCH", "unreadable");
    tools_.set("FAKE_EXIT_MATCH", "1");
    tools_.set("FAKE_ERR_MATCH", "Invalid data found when processing input\\n");
    // The order matters: fine.mov comes after partial_form, so a conversion that succeeds in the
    // same folder takes place once the partial-looking clip has had its turn.
    add({gone, itself, partial_form, unreadable, fine, long_named});
    // Removed after it was listed, so that its absence is met when its turn comes and not when it
    // is added.
    fs::remove(gone);
    ASSERT_TRUE(run_all());

    EXPECT_EQ(status(0), QStringLiteral("Failed"));
    EXPECT_EQ(status(1), QStringLiteral("Failed"));
    EXPECT_EQ(status(2), QStringLiteral("Failed"));
    EXPECT_EQ(status(3), QStringLiteral("Failed"));
    EXPECT_EQ(status(4), done_1000);
    EXPECT_EQ(status(5), QStringLiteral("Failed"));
    // The system words this message, so the expected text is taken from the same error code rather
    // than written out.
    const QString too_long =
        QString::fromStdString(std::make_error_code(std::errc::filename_too_long).message());
    EXPECT_EQ(lines_starting("[X] Cannot convert "),
              QStringList({"[X] Cannot convert " + q(gone) + ": Input file not found",
                           "[X] Cannot convert " + q(itself) +
                               ": Output file would overwrite the input file",
                           "[X] Cannot convert " + q(partial_form) +
                               ": Output file would overwrite the input file",
                           "[X] Cannot convert " + q(unreadable) +
                               ": ffprobe failed: Invalid data found when processing input",
                           "[X] Cannot convert " + q(long_named) + ": Cannot write " +
                               q(dir_ / (long_stem + ".webm")) + ": " + too_long}));
    // Five of the six clips are turned down before any encoding, so "Starting: " appears once, for
    // fine.mov.
    EXPECT_EQ(lines_starting("Starting: ").size(), 1);
    EXPECT_EQ(log_lines().back(), QStringLiteral("Queue finished: 1 done, 5 failed, 0 stopped"));
    // Both files whose output would be themselves still hold their first content, which shows that
    // the refusal came before any writing.
    EXPECT_EQ(file_text(itself), "clip");
    EXPECT_EQ(file_text(partial_form), "clip");
    EXPECT_TRUE(boxes().isEmpty());
}

// A conversion started from the form between two queues spares the queue's waiting clips too.
TEST_F(QueueTest, AStartFromTheFormSparesTheWaitingClips) {
    const fs::path partial_form = dir_ / ".tarvo-partial-0123abcd.webm";
    write_file(partial_form, "clip", 1);
    // The clip must be listed before the conversion starts, since its place in the queue is what
    // sets it apart from a leftover partial file in the same folder.
    add({partial_form});
    app->input_var->setText(q(clip(dir_ / "other.mov")));
    app->nb->setCurrentWidget(app->tab_convert);
    app->_start();
    ASSERT_TRUE(wait_for([&] { return app->start_btn->isEnabled(); }));
    EXPECT_EQ(app->status_var->text(), QStringLiteral("Ready"));
    EXPECT_EQ(file_text(partial_form), "clip");
}

// Output names avoid files on disk, names given earlier in the same run and the clips in the list.
// The first half of the test uses one shared output folder, the second writes beside the clips.
TEST_F(QueueTest, NamesThatClashGetTheNextFreeNumber) {
    const fs::path out = dir_ / "out";
    fs::create_directories(out);
    std::ofstream(out / "alert.webm") << "older";
    std::ofstream(out / "alert (3).webm") << "older too";
    const fs::path first = clip(dir_ / "one" / "alert.mov");
    const fs::path second = clip(dir_ / "two" / "alert.mov");
    const fs::path third = clip(dir_ / "three" / "alert.mp4");
    const fs::path other = clip(dir_ / "one" / "other.mov");
    // The first fails: its name stays taken all the same.
    tools_.set("FAKE_MATCH", native_separators("one/alert"));
    tools_.set("FAKE_EXIT_PASS1_MATCH", "1");
    add({first, second, third, other});
    app->folder_var->setText(q(out));
    ASSERT_TRUE(run_all());
    // "alert.webm" exists, so the first clip gets (2). The second finds (2) given out and (3) on
    // disk and gets (4), and the third gets (5). "other" clashes with nothing and keeps its plain
    // name.
    EXPECT_EQ(queue_rows(), QStringList({"alert.mov|Failed|" + q(out / "alert (2).webm"),
                                         "alert.mov|" + done_1000 + "|" + q(out / "alert (4).webm"),
                                         "alert.mp4|" + done_1000 + "|" + q(out / "alert (5).webm"),
                                         "other.mov|" + done_1000 + "|" + q(out / "other.webm")}));
    EXPECT_EQ(file_text(out / "alert.webm"), "older");
    EXPECT_EQ(file_text(out / "alert (3).webm"), "older too");
    EXPECT_FALSE(fs::exists(out / "alert (2).webm"));

    // Beside each clip: the clips themselves and the earlier clip's output take names too.
    page->clear();
    tools_.set("FAKE_MATCH", "");
    const fs::path here = dir_ / "here";
    const fs::path webm = clip(here / "x.webm");
    const fs::path mov = clip(here / "x.mov");
    const fs::path mp4 = clip(here / "x.mp4");
    add({mov, mp4, webm});
    app->folder_var->clear();
    ASSERT_TRUE(run_all());
    // x.webm is a clip in the list, so x.mov gets (2) and x.mp4 gets (3). The last clip would have
    // to overwrite itself, so it fails with no output named, even though it was listed after the
    // other two.
    EXPECT_EQ(queue_rows(),
              QStringList({"x.mov|" + done_1000 + "|" + q(here / "x (2).webm"),
                           "x.mp4|" + done_1000 + "|" + q(here / "x (3).webm"), "x.webm|Failed|"}));
    EXPECT_EQ(file_text(webm), "clip");
}

// Another copy of the program may finish its own "alert.webm" in that folder while this
// one converts: neither output is lost, and the row and the log name the one made here.
TEST_F(QueueTest, AFileThatTakesTheOutputsNameDuringTheRunIsKept) {
    const fs::path out = dir_ / "out";
    fs::create_directories(out);
    add({clip(dir_ / "one" / "alert.mov")});
    app->folder_var->setText(q(out));
    // The slowed second pass keeps the conversion going while the test writes the rival file
    // below.
    tools_.set("FAKE_MODE_PASS2", "slow:5:40");
    QTest::mouseClick(page->start_btn, Qt::LeftButton);
    // The click has returned with the conversion under way and the name alert.webm still free at
    // its start. The file appears before the output is put in place, so the finished clip has to
    // move on to "alert (2).webm".
    std::ofstream(out / "alert.webm") << "theirs";
    ASSERT_TRUE(queue_ended());
    const fs::path ours = out / "alert (2).webm";
    EXPECT_EQ(queue_rows(), QStringList({"alert.mov|" + done_1000 + "|" + q(ours)}));
    EXPECT_EQ(file_text(out / "alert.webm"), "theirs");
    EXPECT_EQ(file_text(ours).size(), 1000u);
    EXPECT_EQ(lines_starting("Success: "),
              QStringList({"Success: " + q(ours) + " (" +
                           QString::fromStdString(human_size_bytes(1000)) + ")"}));
}

// Follows two clips from Waiting to Done while the form is edited under the running queue. The
// edits must not reach the second clip.
TEST_F(QueueTest, StatusesFollowTheClipAndTheRunKeepsTheFormItStartedWith) {
    const fs::path one = clip(dir_ / "one.mov");
    const fs::path two = clip(dir_ / "two.mov");
    // The first clip's first pass prints its way to halfway, slowly.
    std::string slow = kHalfway;
    // The repeated lines all report 5 s of the 10 s clip, which holds the row at 50% long enough
    // for a poll to see it.
    for (int i = 0; i < 30; ++i) slow += "frame=   50 fps=25 time=00:00:05.00 speed=1.0x\\r";
    tools_.set("FAKE_MATCH", "one.mov");
    tools_.set("FAKE_OUT_PASS1_MATCH", slow);
    tools_.set("FAKE_MODE_PASS1_MATCH", "pieces");
    add({one, two});
    EXPECT_EQ(queue_rows(), QStringList({"one.mov|Waiting|", "two.mov|Waiting|"}));

    QTest::mouseClick(page->start_btn, Qt::LeftButton);
    // No waiting is needed here: the first clip is marked as converting within the click itself,
    // and the second must still be waiting.
    EXPECT_EQ(status(0), QStringLiteral("Converting"));
    EXPECT_EQ(status(1), QStringLiteral("Waiting"));
    EXPECT_EQ(app->status_var->text(), QStringLiteral("Running\u2026"));
    ASSERT_TRUE(wait_for_status(0, "Converting \u00b7 Pass 1 of 2 \u00b7 50%"))
        << status(0).toStdString();
    EXPECT_TRUE(app->progress_text->text().startsWith("Pass 1 of 2 \u00b7 50%"));
    EXPECT_FALSE(app->start_btn->isEnabled());
    EXPECT_FALSE(page->start_btn->isEnabled());
    EXPECT_TRUE(page->stop_btn->isEnabled());
    EXPECT_TRUE(page->add_btn->isEnabled());

    // The form changes while the queue runs; the next clip goes on with the old one.
    app->abit_entry->setText("64");
    app->twopass_var->setChecked(false);
    // This text is refused when a run starts, so reading the form again for the second clip would
    // fail and not merely give another bitrate.
    app->target_entry->setText("abc");
    ASSERT_TRUE(queue_ended());
    EXPECT_EQ(queue_rows(), QStringList({"one.mov|" + done_1000 + "|" + q(dir_ / "one.webm"),
                                         "two.mov|" + done_1000 + "|" + q(dir_ / "two.webm")}));
    // With a 30 MB target, 30 × 1048576 × 8 bits over 10 s is 25165.8 kb/s; less 192 for audio,
    // that gives 24973. Both clips show 192 and two-pass, although the form had been changed to 64
    // and single pass before the second began.
    EXPECT_EQ(lines_starting("Video: "),
              QStringList(2,
                          "Video: 24973 kb/s | Audio: 192 kb/s | Two-pass: True | Speed: 1 | "
                          "Row-mt: True"));
    // The computed 24973 goes to the conversion and is not written back into the form's field.
    EXPECT_EQ(app->vbit_entry->text(), QStringLiteral("8200")) << "each clip has its own bitrate";
}

// A form that does not read must give one error box and start nothing, even with two clips
// waiting. The second part counts how often the tools are looked for.
TEST_F(QueueTest, ConvertAllChecksTheFormOnceWithStartsBoxes) {
    const fs::path a_file = dir_ / "a file";
    std::ofstream(a_file) << "x";
    const struct {
        const char* what;
        std::function<void(App&)> arrange;
        // The ending "..." is for a message that goes on with a reason worded by the system, which
        // the test leaves unchecked.
        QString box;  // "title|text", or its beginning when it ends in "..."
    } cases[] = {
        {"folder names a file", [&](App& a) { a.folder_var->setText(q(a_file)); },
         "Error|Cannot create output folder: ..."},
        {"label in no row",
         [](App& a) {
             a.keep_res_var->setChecked(false);
             a.res_combo->addItem("1280x721");
             a.res_combo->setCurrentText("1280x721");
         },
         "Error|Invalid resolution selection"},
        {"target does not read", [](App& a) { a.target_entry->setText("abc"); },
         "Error|Invalid target MB"},
        {"fixed bitrate with a point",
         [](App& a) {
             a.use_target_var->setChecked(false);
             a.vbit_entry->setText("8200.0");
         },
         "Error|Invalid video bitrate"},
        {"speed in words", [](App& a) { a.speed_spin->findChild<QLineEdit*>()->setText("fast"); },
         "Error|Invalid speed"},
    };
    const fs::path a = clip(dir_ / "a.mov");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new window, so one bad field cannot affect the next case. The base
        // SetUp is called directly since the tool settings are still in place, and page must then
        // be fetched from the new window.
        app.reset();
        dialogs.boxes.clear();
        UiTest::SetUp();
        page = app->tab_queue;
        // The same path is added twice on purpose: both rows are kept, and a check made per clip
        // would show two boxes instead of one.
        page->add_clips({q(a), q(a)});
        app->log_text->clear();
        c.arrange(*app);
        QTest::mouseClick(page->start_btn, Qt::LeftButton);
        const QStringList shown = boxes();
        ASSERT_EQ(shown.size(), 1) << shown.join(" / ").toStdString();
        const QString want = "error|" + c.box;
        // Cuts the three dots off and compares the beginning; the other cases must match in full.
        if (want.endsWith("...")) {
            EXPECT_TRUE(shown[0].startsWith(want.chopped(3))) << shown[0].toStdString();
        } else {
            EXPECT_EQ(shown[0], want);
        }
        // A refused start leaves the rows waiting, so the user can correct the form and click
        // again.
        EXPECT_EQ(queue_rows(), QStringList(2, "a.mov|Waiting|"));
        EXPECT_FALSE(app->queue_running());
        EXPECT_TRUE(page->start_btn->isEnabled());
        EXPECT_EQ(app->status_var->text(), QStringLiteral("Ready"));
        EXPECT_EQ(drained_log(), QString());
    }

    // The tools are looked for once, not for every clip; without them nothing starts.
    app.reset();
    dialogs.boxes.clear();
    UiTest::SetUp();
    page = app->tab_queue;
    page->add_clips({q(a), q(a), q(a)});
    const fs::path asked = dir_ / "asked.txt";
    tools_.set("FAKE_ARGS_FILE", utf8_of(asked));
    ASSERT_TRUE(run_all());
    std::ifstream in(asked);
    int tool_checks = 0;
    // The file lists the tools' arguments one to a line. One "-version" each for ffmpeg and
    // ffprobe makes 2; looking again for each of the three clips would make 6.
    for (std::string line; std::getline(in, line);) tool_checks += line == "-version";
    EXPECT_EQ(tool_checks, 2);
    {
        TempDir empty;
        // PATH names an empty folder until the end of this block, so neither tool can be found
        // when the button is clicked.
        ScopedPath nothing(utf8_of(empty.path()));
        page->add_clips({q(a)});
        QTest::mouseClick(page->start_btn, Qt::LeftButton);
    }
    EXPECT_EQ(boxes(), QStringList({"error|Missing|ffmpeg/ffprobe not found in PATH"}));
    // The first three rows were converted above, so row 3 is the clip just added, and it must not
    // have been given up as failed.
    EXPECT_EQ(status(3), QStringLiteral("Waiting"));
}

TEST_F(QueueTest, StopEndsTheRunningClipAndALaterConvertAllGoesOnWithTheWaiting) {
    const fs::path one = clip(dir_ / "one.mov");
    const fs::path two = clip(dir_ / "two.mov");
    const fs::path three = clip(dir_ / "three.mov");
    const fs::path four = clip(dir_ / "four.mov");
    tools_.set("FAKE_MATCH", "two.mov");
    // The second clip never finishes by itself, which leaves as much time as needed to try the
    // buttons during a run.
    tools_.set("FAKE_MODE_PASS1_MATCH", "hang");
    add({one, two, three});
    QTest::mouseClick(page->start_btn, Qt::LeftButton);
    ASSERT_TRUE(wait_for_status(1, "Converting \u00b7 Pass 1 of 2"));
    EXPECT_EQ(status(0), done_1000);

    // Remove and Clear leave the running clip alone; Add still works.
    select_rows({1, 2});
    QTest::mouseClick(page->remove_btn, Qt::LeftButton);
    EXPECT_EQ(queue_rows(),
              QStringList({"one.mov|" + done_1000 + "|" + q(dir_ / "one.webm"),
                           "two.mov|Converting \u00b7 Pass 1 of 2|" + q(dir_ / "two.webm")}));
    // Clear takes out the finished clip as well, so the running one moves from row 1 to row 0. Its
    // later statuses must follow it there.
    QTest::mouseClick(page->clear_btn, Qt::LeftButton);
    ASSERT_EQ(queue_rows().size(), 1);
    EXPECT_EQ(status(0), QStringLiteral("Converting \u00b7 Pass 1 of 2"));
    add({three, four});
    EXPECT_EQ(queue_rows().size(), 3);
    EXPECT_FALSE(app->start_btn->isEnabled());
    // Qt ignores clicks on a disabled button, so the count stays at the two clips already begun.
    app->start_btn->click();
    QTest::mouseClick(page->start_btn, Qt::LeftButton);
    EXPECT_EQ(lines_starting("Starting: ").size(), 2) << "neither Start began anything";

    QTest::mouseClick(page->stop_btn, Qt::LeftButton);
    EXPECT_EQ(app->status_var->text(), QStringLiteral("Stopping\u2026"));
    ASSERT_TRUE(queue_ended());
    // Stopping ends the run and not just the clip, so the two clips added meanwhile stay waiting.
    EXPECT_EQ(queue_rows(), QStringList({"two.mov|Stopped|" + q(dir_ / "two.webm"),
                                         "three.mov|Waiting|", "four.mov|Waiting|"}));
    QStringList lines = log_lines();
    EXPECT_EQ(lines.filter(QStringLiteral("[!] Stopping\u2026")).size(), 1);
    // The totals cover the run and not the rows left: one.mov counts as done although Clear
    // removed its row.
    EXPECT_EQ(lines.back(), QStringLiteral("Queue finished: 1 done, 0 failed, 1 stopped"));
    EXPECT_EQ(app->status_var->text(), QStringLiteral("Ready"));
    EXPECT_TRUE(app->start_btn->isEnabled());
    EXPECT_FALSE(app->stop_btn->isEnabled());
    EXPECT_FALSE(page->stop_btn->isEnabled());
    EXPECT_FALSE(fs::exists(dir_ / "two.webm"));

    // Convert all again: the waiting clips, not the stopped one, with the form as it is now.
    app->log_text->clear();
    app->abit_entry->setText("64");
    ASSERT_TRUE(run_all());
    EXPECT_EQ(queue_rows(), QStringList({"two.mov|Stopped|" + q(dir_ / "two.webm"),
                                         "three.mov|" + done_1000 + "|" + q(dir_ / "three.webm"),
                                         "four.mov|" + done_1000 + "|" + q(dir_ / "four.webm")}));
    EXPECT_EQ(lines_starting("Video: ").size(), 2);
    EXPECT_TRUE(lines_starting("Video: ").front().contains(QStringLiteral("Audio: 64 kb/s")));
    // The totals start afresh with each run, so the clip stopped earlier is not counted again.
    EXPECT_EQ(log_lines().back(), QStringLiteral("Queue finished: 2 done, 0 failed, 0 stopped"));
}

// Closing must end the running encoder, even a stubborn one, without the end of that clip setting
// off the next. The fixture keeps the window object after close(), so its rows and log can still
// be read.
TEST_F(QueueTest, ClosingTheWindowDuringAQueueStopsItsClipAndStartsNoOther) {
    const fs::path one = clip(dir_ / "one.mov");
    const fs::path two = clip(dir_ / "two.mov");
    tools_.set("FAKE_MODE_PASS1", "ignore-term");
    add({one, two});
    QTest::mouseClick(page->start_btn, Qt::LeftButton);
    ASSERT_TRUE(wait_for_status(0, "Converting \u00b7 Pass 1 of 2"));
    app->close();
    // The encoder that ignores the polite request is killed within the close's short grace.
    ASSERT_TRUE(wait_for([&] { return !app->job_running(); }, 5000));
    // Lets pending events run, so that a wrongly scheduled start of the second clip would show up
    // in the checks below.
    QTest::qWait(100);
    EXPECT_EQ(status(0), QStringLiteral("Stopped"));
    EXPECT_EQ(status(1), QStringLiteral("Waiting"));
    EXPECT_FALSE(app->queue_running());
    EXPECT_EQ(lines_starting("Starting: ").size(), 1);
}

using RealQueueTest = UiTest;

// The real tools on tiny clips: one with transparency, one without, one that is no video.
TEST_F(RealQueueTest, ClipsConvertOneAfterAnotherEachWithItsOwnBitrate) {
    TempDir work;
    TempDir temp;
    FakeTools temp_only{std::vector<std::string>{}};
    temp_only.set(test::temp_dir_variable(), utf8_of(temp.path()));
    // Longer than a second each, so that their lengths give different bitrates.
    const fs::path alpha = make_clip(work / "follow.mkv",
                                     "testsrc2=s=64x36:r=10:d=1.2,format=yuva420p,"
                                     "geq=lum='lum(X,Y)':cb='cb(X,Y)':cr='cr(X,Y)':a='255*X/W'",
                                     {"-c:v", "ffv1"});
    const fs::path opaque = make_clip(work / "raid.mp4", "testsrc2=s=64x36:r=10:d=2",
                                      {"-c:v", "mpeg4", "-pix_fmt", "yuv420p"});
    const fs::path broken = work / "sub.mov";
    std::ofstream(broken) << "not a video at all";
    app->tab_queue->add_clips({q(alpha), q(broken), q(opaque)});
    app->folder_var->setText(q(work / "out"));
    app->speed_spin->findChild<QLineEdit*>()->setText("8");
    app->nb->setCurrentWidget(app->tab_queue);
    QTest::mouseClick(app->tab_queue->start_btn, Qt::LeftButton);
    ASSERT_TRUE(wait_for([&] { return !app->queue_running(); }, 300000));

    const fs::path alpha_out = work / "out" / "follow.webm";
    const fs::path opaque_out = work / "out" / "raid.webm";
    const QStringList lines = log_lines();
    // The log goes into the failure message, as it holds the encoder's own account of what went
    // wrong. These are assertions because file_size below throws for a missing file.
    ASSERT_TRUE(fs::exists(alpha_out)) << lines.join("\n").toStdString();
    ASSERT_TRUE(fs::exists(opaque_out)) << lines.join("\n").toStdString();
    const QString alpha_size = QString::fromStdString(
        human_size_bytes(static_cast<std::int64_t>(fs::file_size(alpha_out))));
    const QString opaque_size = QString::fromStdString(
        human_size_bytes(static_cast<std::int64_t>(fs::file_size(opaque_out))));
    EXPECT_EQ(
        queue_rows(),
        QStringList({"follow.mkv|Done \u00b7 " + alpha_size + "|" + q(alpha_out),
                     "sub.mov|Failed|" + q(work / "out" / "sub.webm"),
                     "raid.mp4|Done \u00b7 " + opaque_size + " \u00b7 opaque|" + q(opaque_out)}));
    EXPECT_EQ(lines.filter(QStringLiteral("Transparency: kept")).size(), 1);
    EXPECT_EQ(
        lines.filter(QStringLiteral("[!] Transparency: none, the output is fully opaque")).size(),
        1);
    EXPECT_EQ(lines
                  .filter(QRegularExpression("^\\[X\\] Cannot convert .*sub\\.mov: ffprobe "
                                             "failed: "))
                  .size(),
              1)
        << lines.join("\n").toStdString();
    EXPECT_EQ(lines.back(), QStringLiteral("Queue finished: 2 done, 1 failed, 0 stopped"));

    // Each clip's bitrate comes from its own length.
    QStringList expected_video;
    for (const fs::path& clip : {alpha, opaque}) {
        // The length is probed from the finished clip rather than taken from the filter text,
        // since a container may report a slightly different one and the log must match to the
        // kilobit.
        const double duration = ffprobe_get_duration_and_resolution(utf8_of(clip)).duration;
        expected_video << "Video: " +
                              QString::number(
                                  compute_video_bitrate_kbps_from_target_mb(30.0, duration, 192)) +
                              " kb/s | Audio: 192 kb/s | Two-pass: True | Speed: 8 | Row-mt: True";
    }
    // Guards the next check: were both lengths to give one bitrate, a bitrate carried over from
    // the first clip would go unnoticed.
    EXPECT_NE(expected_video[0], expected_video[1]);
    EXPECT_EQ(lines.filter(QRegularExpression("^Video: ")), expected_video);

    for (const fs::path& out : {alpha_out, opaque_out}) {
        EXPECT_EQ(probe_stream(out).at("codec_name"), "vp9");
    }
    // The tag alone does not prove that transparency survived, so the smallest alpha value is also
    // decoded: below 255 for the first clip, exactly 255 for the opaque one.
    EXPECT_EQ(probe_stream(alpha_out).at("TAG:ALPHA_MODE"), "1");
    EXPECT_LT(min_decoded_alpha(alpha_out), 255);
    EXPECT_EQ(min_decoded_alpha(opaque_out), 255);
    // Two-pass encoding keeps its statistics in the temporary folder, and each conversion, failed
    // or not, must leave that folder empty.
    for (const auto& entry : fs::directory_iterator(temp.path())) {
        ADD_FAILURE() << "statistics left behind: " << entry.path();
    }
    EXPECT_TRUE(boxes().isEmpty());
}

}  // namespace
}  // namespace tarvo::test
