// What only a POSIX system can set up: a named pipe for an input, and an ordinary user
// (the nobody user) whose folder refuses writes.
#include <sys/stat.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/child_process.h"
#include "core/path_text.h"
#include "test_support.h"
#include "ui/queue_page.h"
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
