#include "core/child_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "child_process_test_support.h"
#include "core/path_text.h"
#include "test_support.h"

namespace tarvo {
namespace {

using test::fake;
using test::FakeTools;
using test::Lines;
using test::read_lines;
using test::read_until;
using test::RunningChild;

TEST(ChildProcess, ExitStatusIsTheToolsExitCode) {
    FakeTools tools;
    for (const int code : {0, 1, 3, 255}) {
        tools.set("FAKE_EXIT", std::to_string(code));
        EXPECT_EQ(run_captured(fake).status, code);
        EXPECT_EQ(run_discarding(fake), code);
        ChildProcess child(fake, ChildProcess::Output::merged);
        EXPECT_EQ(child.wait(), code);
        EXPECT_EQ(child.wait(), code);  // later calls give the same status
        EXPECT_TRUE(child.reaped());
    }
}

TEST(ChildProcess, MergedOutputInPiecesSplitsIntoLines) {
    FakeTools tools;
    tools.set("FAKE_MODE", "pieces");
    tools.set("FAKE_OUT", "a\\rb\\r\\nc\\n");
    tools.set("FAKE_ERR", "on stderr");
    ChildProcess child(fake, ChildProcess::Output::merged);
    EXPECT_EQ(read_lines(child), (Lines{"a", "b", "c", "on stderr"}));
    EXPECT_EQ(child.wait(), 0);
}

TEST(ChildProcess, CapturedRunReadsLargeOutputsOnBothPipes) {
    // Megabytes on stdout, then more than a pipe's worth on stderr: a reader that drains
    // one pipe before the other would block here for ever.
    constexpr int line_count = 300000;
    constexpr int err_count = 1000;  // 22 kB, within one variable's limit on Windows too
    constexpr int err_line_count = 10000;
    FakeTools tools;
    tools.set("FAKE_MODE", "lines:" + std::to_string(line_count));
    std::string err_env;
    for (int i = 0; i < err_count; ++i) err_env += "0123456789abcdef\\ryz\\r\\n";
    tools.set("FAKE_ERR", err_env);
    tools.set("FAKE_ERR_LINES", std::to_string(err_line_count));
    tools.set("FAKE_EXIT", "4");

    const CapturedRun run = run_captured(fake);
    EXPECT_EQ(run.status, 4);
    std::string out;
    for (int i = 0; i < line_count; ++i) out += "line " + std::to_string(i) + "\n";
    EXPECT_GT(out.size(), 3'000'000u);
    EXPECT_TRUE(run.out == out) << "stdout differs, " << run.out.size() << " bytes";
    std::string err;
    for (int i = 0; i < err_count; ++i) err += "0123456789abcdef\nyz\n";
    for (int i = 0; i < err_line_count; ++i) err += "err " + std::to_string(i) + "\n";
    EXPECT_GT(err.size(), 65536u);  // more than one pipe holds
    EXPECT_TRUE(run.err == err) << "stderr differs, " << run.err.size() << " bytes";
}

// A child that never answers is killed once its limit has passed, and the error says so in
// the user's words; one that answers in time is not disturbed by the limit.
TEST(ChildProcess, LimitedRunsGiveUpOnAChildThatNeverEnds) {
    FakeTools tools;
    tools.set("FAKE_PID_FILE", utf8_of(tools.dir() / "pids"));
    tools.set("FAKE_OUT", "answer\\n");
    EXPECT_EQ(run_captured(fake, std::chrono::seconds(10)).out, "answer\n");
    EXPECT_EQ(run_discarding(fake, std::chrono::seconds(10)), 0);

    for (const char* mode : {"hang", "ignore-term"}) {
        SCOPED_TRACE(mode);
        tools.set("FAKE_MODE", mode);
        try {
            run_captured(fake, std::chrono::milliseconds(300));
            ADD_FAILURE() << "no timeout";
        } catch (const ProcessTimeoutError& e) {
            EXPECT_STREQ(e.what(), "no answer within 0.3 s");
        }
        try {
            run_discarding(fake, std::chrono::seconds(1));
            ADD_FAILURE() << "no timeout";
        } catch (const ProcessTimeoutError& e) {
            EXPECT_STREQ(e.what(), "no answer within 1 s");
        }
    }
    // Every child was reaped before the error left.
    std::ifstream pids(tools.dir() / "pids");
    int count = 0;
    for (long pid; pids >> pid; ++count) EXPECT_FALSE(test::process_exists(pid)) << pid;
    if (test::child_starts_are_slow()) {
        EXPECT_GE(count, 2);  // the two that answered in time at least
        EXPECT_LE(count, 6);
    } else {
        EXPECT_EQ(count, 6);
    }
}

TEST(ChildProcess, CapturedBytesKeepStandardOutputAsItCame) {
    FakeTools tools;
    tools.set("FAKE_OUT", "\\x89PNG\\r\\n\\x1a\\n\\x00\\xff\\rend");
    tools.set("FAKE_ERR", "first\\r\\nsecond\\rthird");
    tools.set("FAKE_EXIT", "2");
    for (const RunLimit limit : {RunLimit{}, RunLimit{std::chrono::seconds(30)}}) {
        const std::optional<CapturedRun> run = run_captured_bytes(fake, limit);
        ASSERT_TRUE(run);
        EXPECT_EQ(run->status, 2);
        EXPECT_EQ(run->out, std::string("\x89PNG\r\n\x1a\n\0\xff\rend", 14));
        EXPECT_EQ(run->err, "first\nsecond\nthird");
    }
}

TEST(ChildProcess, CapturedBytesEndAtAStopOrTheLimit) {
    FakeTools tools;
    test::TempDir dir;
    const auto args = dir / "args.txt";
    tools.set("FAKE_ARGS_FILE", utf8_of(args));
    tools.set("FAKE_PID_FILE", utf8_of(dir / "pids"));
    tools.set("FAKE_OUT", "partial");
    for (const char* mode : {"hang", "ignore-term"}) {
        SCOPED_TRACE(mode);
        tools.set("FAKE_MODE", mode);
        std::filesystem::remove(args);
        std::stop_source stop;
        std::optional<std::optional<CapturedRun>> result;
        std::thread runner(
            [&] { result = run_captured_bytes(fake, std::nullopt, stop.get_token()); });
        // Called off only once the child is surely running.
        while (!std::filesystem::exists(args))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        stop.request_stop();
        runner.join();
        ASSERT_TRUE(result);
        EXPECT_FALSE(result->has_value());

        // Asked already before the start: the child does not run on.
        EXPECT_FALSE(run_captured_bytes(fake, std::nullopt, stop.get_token()).has_value());

        try {
            run_captured_bytes(fake, std::chrono::milliseconds(100),
                               std::stop_source().get_token());
            ADD_FAILURE() << "no time limit";
        } catch (const ProcessTimeoutError& e) {
            EXPECT_STREQ(e.what(), "no answer within 0.1 s");
        }
    }
    // Every child was killed and reaped before the run returned. One called off before its
    // start may be gone before it has written its number.
    std::ifstream pids(dir / "pids");
    int count = 0;
    for (long pid; pids >> pid; ++count) EXPECT_FALSE(test::process_exists(pid)) << pid;
    // The two stopped once running wrote theirs first of all.
    EXPECT_GE(count, test::child_starts_are_slow() ? 2 : 4);
}

TEST(ChildProcess, TerminateFromAnotherThreadWhileRunning) {
    RunningChild running("hang");
    ChildProcess& child = *running.child;
    char buffer[16];
    EXPECT_EQ(child.read_some_for(buffer, sizeof buffer, 0), std::nullopt);
    EXPECT_FALSE(child.wait_for(0.0));
    EXPECT_FALSE(child.reaped());

    bool sent = false;
    std::thread stopper([&] { sent = child.terminate(); });
    EXPECT_EQ(child.wait(), test::terminated_status(false));
    stopper.join();
    EXPECT_TRUE(sent);
    EXPECT_FALSE(child.terminate());  // reaped: nothing is sent
    EXPECT_FALSE(child.terminate(true));
    EXPECT_EQ(child.wait(), test::terminated_status(false));
    EXPECT_EQ(child.read_some(buffer, sizeof buffer), 0u);
}

TEST(ChildProcess, WaiterOnAnotherThreadSeesTheTermination) {
    RunningChild running("hang");
    ExitStatus status = 0;
    std::thread waiter([&] { status = running.child->wait(); });
    EXPECT_TRUE(running.child->terminate());
    waiter.join();
    EXPECT_EQ(status, test::terminated_status(false));
    EXPECT_TRUE(running.child->wait_for(0.0));
}

TEST(ChildProcess, DroppingARunningChildLeavesNoProcessBehind) {
    RunningChild running("ignore-term");
    const ProcessId pid = running.child->pid();
    ASSERT_TRUE(test::process_exists(pid));
    running.child.reset();
    EXPECT_FALSE(test::process_exists(pid));  // neither running nor a zombie
}

TEST(ChildProcess, WaitForTakesAnyLimit) {
    FakeTools tools;
    tools.set("FAKE_MODE", "pieces");  // ends by itself after a little while
    tools.set("FAKE_OUT", std::string(40, 'x'));
    // A limit too large for the clock means no limit, not an overflowed deadline in the past.
    for (const double limit : {std::numeric_limits<double>::infinity(), 1e300, 1e12}) {
        ChildProcess child(fake, ChildProcess::Output::discard);
        EXPECT_TRUE(child.wait_for(limit)) << limit;
        EXPECT_EQ(child.wait(), 0);
    }
    RunningChild running("hang");
    for (const double limit : {-1.0, -std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_FALSE(running.child->wait_for(limit)) << limit;
    }
}

TEST(ChildProcess, NoDescriptorLeakedOverManyRuns) {
    FakeTools tools;
    tools.set("FAKE_OUT", "out\\n");
    tools.set("FAKE_ERR", "err\\n");
    // Warm up whatever the library opens once (locale data and the like).
    run_captured(fake);
    const int before = test::open_fd_count();
    for (int i = 0; i < test::many_children(200); ++i) {
        EXPECT_EQ(run_captured(fake).out, "out\n");
        EXPECT_EQ(run_discarding(fake), 0);
        EXPECT_EQ(run_captured_bytes(fake, std::nullopt)->out, "out\n");
        {
            ChildProcess child(fake, ChildProcess::Output::merged);
            EXPECT_EQ(read_lines(child), (Lines{"out", "err"}));
            child.wait();
        }
        { ChildProcess dropped(fake, ChildProcess::Output::merged); }
        EXPECT_THROW(run_captured({"tarvo-no-such-tool"}), ProcessStartError);
        EXPECT_THROW(ChildProcess({"tarvo-no-such-tool"}, ChildProcess::Output::merged),
                     ProcessStartError);
    }
    EXPECT_EQ(test::open_fd_count(), before);
}

// Not a test of its own: the program that the next test starts and then sees ended from
// outside (as `kill -9`, Task Manager or a crash ends a program) while its child runs. The
// stand-in is the starting test's, found on the PATH it passed on: nothing that this program
// made could be removed after it.
TEST(ChildProcess, DISABLED_EndedFromOutsideWhileAChildRuns) {
    ChildProcess child(fake, ChildProcess::Output::merged);
    read_until(child, "ready\n");
    test::end_from_outside();
}

TEST(ChildProcess, AChildDoesNotOutliveAProgramEndedFromOutside) {
    FakeTools tools;
    const std::filesystem::path pids = tools.dir() / "pids";
    tools.set("FAKE_PID_FILE", utf8_of(pids));
    tools.set("FAKE_MODE", "hang");
    tools.set("FAKE_OUT", "ready\\n");
    const CapturedRun ended =
        run_captured({utf8_of(test::this_program()),
                      "--gtest_filter=ChildProcess.DISABLED_EndedFromOutsideWhileAChildRuns",
                      "--gtest_also_run_disabled_tests"});
    ASSERT_EQ(ended.status, test::ended_from_outside_status()) << ended.out << ended.err;

    std::ifstream listed(pids);
    long pid = 0;
    ASSERT_TRUE(listed >> pid) << "the child never started";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (test::process_running(pid) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(test::process_running(pid)) << "the child " << pid << " outlived its program";
}

}  // namespace
}  // namespace tarvo
