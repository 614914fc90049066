// What only a POSIX system does: strerror's descriptions, SIGTERM that a child can ignore,
// and a standard input of ours that a child could otherwise take from.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "child_process_test_support.h"
#include "core/child_process.h"
#include "core/path_text.h"

namespace tarvo {
namespace {

using test::fake;
using test::FakeTools;
using test::Lines;
using test::read_lines;
using test::RunningChild;
using test::starters;

TEST(ChildProcess, StartFailureCarriesTheSystemsDescription) {
    test::TempDir dir;
    const auto not_executable = dir / "plain.txt";
    std::ofstream(not_executable) << "not a program\n";
    ::chmod(not_executable.c_str(), 0644);

    const std::pair<std::string, std::string> cases[] = {
        {"tarvo-no-such-tool", "No such file or directory"},
        {"", "No such file or directory"},
        {utf8_of(dir / "missing"), "No such file or directory"},
        {utf8_of(not_executable), "Permission denied"},
        {utf8_of(dir.path()), "Permission denied"},
        {std::string(5000, 'x'), "File name too long"},
    };
    for (const auto& [starter, start] : starters()) {
        for (const auto& [program, description] : cases) {
            try {
                start({program, "-version"});
                ADD_FAILURE() << starter << " started " << program.substr(0, 80);
            } catch (const ProcessStartError& e) {
                EXPECT_NE(std::string(e.what()).find(description), std::string::npos)
                    << starter << ": " << e.what();
            }
        }
    }
}

// Not a test of its own: the program that the next test starts with SIGHUP and SIGCHLD
// ignored, as nohup and some launchers start one, and which ignores SIGPIPE itself.
TEST(ChildProcess, DISABLED_StartedIgnoringSignals) {
    {
        FakeTools tools;
        tools.set("FAKE_EXIT", "3");
        EXPECT_EQ(run_discarding(fake), 3) << "the child's status was lost";
    }
    ::signal(SIGPIPE, SIG_IGN);
    RunningChild running("hang");
    ASSERT_EQ(::kill(static_cast<pid_t>(running.child->pid()), SIGHUP), 0);
    EXPECT_FALSE(running.child->wait_for(0.3)) << "the hang-up ended the child";
    ASSERT_EQ(::kill(static_cast<pid_t>(running.child->pid()), SIGPIPE), 0);
    EXPECT_EQ(running.child->wait(), -SIGPIPE);
}

TEST(ChildProcess, AProgramStartedIgnoringSignalsWaitsForItsChildrenAndPassesTheHangUpOn) {
    const CapturedRun run = run_captured(
        // bash, as dash leaves an ignored SIGCHLD out of what it passes on.
        {"/bin/bash", "-c", "trap '' HUP CHLD; exec \"$0\" \"$@\"", utf8_of(test::this_program()),
         "--gtest_filter=ChildProcess.DISABLED_StartedIgnoringSignals",
         "--gtest_also_run_disabled_tests"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
}

TEST(ChildProcess, HardTerminateEndsAChildThatIgnoresSigterm) {
    RunningChild running("ignore-term");
    EXPECT_TRUE(running.child->terminate());
    EXPECT_FALSE(running.child->reaped());
    EXPECT_TRUE(running.child->terminate(true));
    EXPECT_EQ(running.child->wait(), -SIGKILL);
}

// Makes this process's standard input a pipe holding some bytes for the lifetime of the
// object, so that a child that inherited it would read them.
class StdinWithData {
  public:
    StdinWithData() {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe");
        saved_ = ::dup(STDIN_FILENO);
        ::dup2(fds[0], STDIN_FILENO);
        ::close(fds[0]);
        if (::write(fds[1], "xyz\n", 4) != 4) throw std::runtime_error("write");
        ::close(fds[1]);
    }
    ~StdinWithData() {
        ::dup2(saved_, STDIN_FILENO);
        ::close(saved_);
    }
    std::string rest() {
        std::string text;
        char buffer[16];
        ssize_t n;
        while ((n = ::read(STDIN_FILENO, buffer, sizeof buffer)) > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
        }
        return text;
    }

  private:
    int saved_ = -1;
};

TEST(ChildProcess, StandardInputIsTheNullDevice) {
    FakeTools tools;
    tools.set("FAKE_MODE", "stdin");
    StdinWithData stdin_data;
    EXPECT_EQ(run_captured(fake).out, "stdin:0\n");
    ChildProcess child(fake, ChildProcess::Output::merged);
    EXPECT_EQ(read_lines(child), Lines{"stdin:0"});
    EXPECT_EQ(child.wait(), 0);
    EXPECT_EQ(run_discarding(fake), 0);
    EXPECT_EQ(stdin_data.rest(), "xyz\n");  // nothing was taken from ours
}

// The tool under a wrapper script that runs it without exec, as some installs have it: a
// stop must reach the tool, which would otherwise go on encoding after the window said it
// stopped, and after the program ended.
TEST(ChildProcess, TerminateReachesTheToolUnderAWrapperThatDoesNotExecIt) {
    for (const char* mode : {"hang", "ignore-term"}) {
        SCOPED_TRACE(mode);
        FakeTools tools;
        const auto pid_file = tools.dir() / "pids";
        tools.set("FAKE_MODE", mode);
        tools.set("FAKE_PID_FILE", utf8_of(pid_file));
        tools.set("FAKE_OUT", "ready\\n");
        ChildProcess child({"/bin/sh", "-c", "\"$0\" \"$@\"; exit $?", "ffmpeg", "-i", "x"},
                           ChildProcess::Output::merged);
        test::read_until(child, "ready\n");
        long tool = 0;
        ASSERT_TRUE(std::ifstream(pid_file) >> tool);
        child.terminate();
        if (!child.wait_for(5.0)) child.terminate(true);
        child.wait();
        // Ended, or a zombie for init to reap.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (test::process_running(tool) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const bool gone = !test::process_running(tool);
        EXPECT_TRUE(gone) << "the tool under the wrapper went on after the stop";
        if (!gone) ::kill(static_cast<pid_t>(tool), SIGKILL);
    }
}

}  // namespace
}  // namespace tarvo
