// What only a POSIX system can set up: a named pipe for an input, and an ordinary user
// (the nobody user) whose folder refuses writes.
#include <sys/stat.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "core/child_process.h"
#include "core/path_text.h"
#include "test_support.h"
#include "ui/queue_page.h"
#include "ui/speed_spin_box.h"
#include "ui_fixture.h"

namespace tarvo::test {
namespace {

namespace fs = std::filesystem;

bool any_pass_ran(const fs::path& args) {
    return read_file(args).find("-pass") != std::string::npos;
}

// A named pipe with no writer: opening it waits for ever, as a stalled network share does.
// Each probe gives up after 10 s and the window says why.
class NamedPipeInput : public UiTest {
  protected:
    void SetUp() override {
        ASSERT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
        UiTest::SetUp();
        app->input_var->setText(q(fifo_));
    }

    // Runs `press` and gives how long the window was away.
    static double seconds_taken(const std::function<void()>& press) {
        const auto start = std::chrono::steady_clock::now();
        press();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    void expect_one_box_after_one_wait(double seconds) {
        EXPECT_EQ(boxes(), QStringList{"error|Error|ffprobe failed: no answer within 10 s"});
        // One probe's limit, not two of them in a row.
        EXPECT_LT(seconds, 15.0);
    }

    TempDir dir_;
    const fs::path fifo_ = dir_ / "stalled.mov";
};

TEST_F(NamedPipeInput, BrowseLogsTheFailureAndComesBack) {
    dialogs.file_answers.push_back(q(fifo_));
    const double seconds = seconds_taken([&] { app->_browse_input(); });
    EXPECT_TRUE(log_lines().contains(QStringLiteral("[!] ffprobe failed: no answer within 10 s")))
        << log_lines().join("\n").toStdString();
    EXPECT_LT(seconds, 15.0);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(NamedPipeInput, PreviewShowsTheFailure) {
    expect_one_box_after_one_wait(seconds_taken([&] { app->_preview(); }));
}

TEST_F(NamedPipeInput, CalculateShowsTheFailure) {
    expect_one_box_after_one_wait(seconds_taken([&] { app->_calculate_bitrate(); }));
}

TEST_F(NamedPipeInput, StartShowsTheFailureAndStartsNothing) {
    app->folder_var->setText(q(dir_ / "out"));
    expect_one_box_after_one_wait(seconds_taken([&] { app->_start(); }));
    EXPECT_FALSE(app->job_running());
    EXPECT_TRUE(fs::is_empty(dir_ / "out")) << "an unused output file was left";
}

TEST_F(NamedPipeInput, StartAtAFixedBitrateShowsTheFailureAndStartsNothing) {
    // No estimate is needed at a fixed bitrate, but a clip that never answers would keep the
    // encoder waiting for good.
    app->folder_var->setText(q(dir_ / "out"));
    app->use_target_var->setChecked(false);
    app->vbit_entry->setText("2000");
    expect_one_box_after_one_wait(seconds_taken([&] { app->_start(); }));
    EXPECT_FALSE(app->job_running());
    EXPECT_TRUE(app->start_btn->isEnabled());
}

TEST_F(NamedPipeInput, AQueueOfStalledClipsTakesAStopBetweenTwoOfThem) {
    const fs::path second = dir_ / "stalled too.mov";
    ASSERT_EQ(::mkfifo(second.c_str(), 0600), 0);
    app->tab_queue->add_clips({q(fifo_), q(second)});
    app->folder_var->setText(q(dir_ / "out"));
    // The window comes back after the first clip's probe, not after both.
    EXPECT_LT(seconds_taken([&] { app->_convert_all(); }), 15.0);
    app->_stop();
    ASSERT_TRUE(wait_for([&] { return !app->queue_running(); }, 30000));
    EXPECT_EQ(log_lines().back(), QStringLiteral("Queue finished: 0 done, 1 failed, 0 stopped"));
    EXPECT_TRUE(app->tab_queue->has_waiting());
    EXPECT_TRUE(dialogs.boxes.empty());
}

// An ffmpeg first on PATH that runs the real one, with `before` (a shell line) run ahead of
// its second pass and `after` once that pass has ended, the pass's output being "$out": the
// save folder or the file being written changed under the conversion by someone else.
class AroundPassTwo {
  public:
    AroundPassTwo(const std::string& before, const std::string& after) {
        const char* path = std::getenv("PATH");
        const std::string real_path = path ? path : "/usr/bin:/bin";
        const fs::path script = dir_ / "ffmpeg";
        write_file(script,
                   "#!/bin/sh\n"
                   "for out; do :; done\n"
                   "case \" $* \" in *\" -pass 2 \"*) pass2=1 ;; esac\n"
                   "[ -n \"$pass2\" ] && { " +
                       before +
                       "; }\n"
                       "PATH='" +
                       real_path +
                       "' ffmpeg \"$@\"\n"
                       "status=$?\n"
                       "[ -n \"$pass2\" ] && { " +
                       after +
                       "; }\n"
                       "exit $status\n");
        fs::permissions(script, fs::perms::owner_all);
        path_.emplace(utf8_of(dir_.path()) + ":" + real_path);
    }

  private:
    TempDir dir_;
    std::optional<ScopedPath> path_;
};

using ChangedUnderTheConversion = UiTest;

TEST_F(ChangedUnderTheConversion, TheClipAndTheReasonSurviveWhateverHappensToTheSaveFolder) {
    TempDir work;
    const fs::path clips = work / "clips";
    const fs::path exports = work / "exports";
    fs::create_directories(clips);
    // The user's clip, a WebM of the output's name in another folder.
    const fs::path clip =
        make_clip(clips / "output.webm", "testsrc2=size=96x64:rate=10:duration=0.5,format=yuva420p",
                  {"-c:v", "libvpx-vp9", "-speed", "8"});
    const std::string clip_bytes = read_file(clip);
    const auto in_quotes = [](const fs::path& path) {
        std::string text = "'";
        text += utf8_of(path);
        return text += "'";
    };
    const std::string quoted_exports = in_quotes(exports);
    const struct {
        const char* what;
        std::string before;
        std::string after;
        const char* logged;
    } cases[] = {
        {"the save folder swapped for a link to the clip's",
         "mv " + quoted_exports + " " + quoted_exports + ".old && ln -s " + in_quotes(clips) + " " +
             quoted_exports,
         ":", "[X] Output file would overwrite the input file"},
        {"the file being written removed", ":", "rm -f \"$out\"",
         " was removed or moved during the conversion"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(exports);
        fs::remove_all(utf8_of(exports) + ".old");
        fs::create_directories(exports);
        AroundPassTwo around(c.before, c.after);
        app->input_var->setText(q(clip));
        app->folder_var->setText(q(exports));
        app->output_var->setText(QStringLiteral("output.webm"));
        app->use_target_var->setChecked(false);
        app->vbit_entry->setText(QStringLiteral("200"));
        app->twopass_var->setChecked(true);
        app->speed_spin->findChild<QLineEdit*>()->setText(QStringLiteral("8"));
        QTest::mouseClick(app->start_btn, Qt::LeftButton);
        ASSERT_TRUE(wait_for([&] { return app->start_btn->isEnabled(); }));
        const QString log = log_lines().join('\n');
        EXPECT_EQ(read_file(clip), clip_bytes);
        EXPECT_FALSE(log.contains(QStringLiteral("Success: "))) << log.toStdString();
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.logged))) << log.toStdString();
        EXPECT_EQ(app->status_var->text(), QStringLiteral("Error"));
        for (const fs::path& folder : {clips, exports}) {
            for (const std::string& name : names_in(folder)) {
                EXPECT_FALSE(name.starts_with(".tarvo-partial-")) << name;
            }
        }
        app->log_text->clear();
    }
}

// For an ordinary user (root may write anywhere), a folder without write permission is found
// out at Start, before a first pass is spent on it.
TEST(StartAsOrdinaryUser, AnUnwritableFolderGivesTheBoxAndStartsNoEncoder) {
    TempDir dir;
    FakeTools tools;
    // The window may write its settings; they belong to this test alone.
    tools.set("XDG_CONFIG_HOME", (dir / "config").string());
    tools.set("FAKE_OUT_FFPROBE", "width=160\\nheight=90\\nduration=1.0\\n");
    const fs::path args = dir / "args";
    tools.set("FAKE_ARGS_FILE", utf8_of(args));
    // The nobody user must reach the clip, the stand-ins and the record of their runs.
    for (const fs::path& p : {dir.path(), tools.dir()}) {
        fs::permissions(p, fs::perms::all, fs::perm_options::add);
    }
    std::ofstream(args).close();
    fs::permissions(args, fs::perms::all, fs::perm_options::add);
    const fs::path clip = dir / "clip.mov";
    std::ofstream(clip) << "x";
    fs::permissions(clip, fs::perms::all, fs::perm_options::add);
    // The tests' screen, where the nobody user can read it: the sources may sit in a home
    // folder closed to others (/root on a fresh machine).
    const fs::path screen = dir / "screen.json";
    fs::copy_file(TARVO_TEST_SCREEN, screen);
    fs::permissions(screen, fs::perms::others_read, fs::perm_options::add);
    tools.set("QT_QPA_PLATFORM", "offscreen:configfile=" + utf8_of(screen));
    const fs::path locked = dir / "locked";
    fs::create_directory(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);

    const CapturedRun run = run_captured({TARVO_START_AS_NOBODY, utf8_of(clip), utf8_of(locked)},
                                         std::chrono::seconds(60));
    if (run.out.starts_with("cannot become nobody")) GTEST_SKIP() << "no nobody user here";
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "Error|Cannot write to the output folder: Permission denied\nstatus: Ready\n")
        << run.err;
    EXPECT_TRUE(fs::is_empty(locked));
    EXPECT_FALSE(any_pass_ran(args));
}

}  // namespace
}  // namespace tarvo::test
