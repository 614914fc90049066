#include "core/child_process.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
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

#include "core/line_splitter.h"
#include "test_support.h"

namespace tarvo {
namespace {

using test::FakeTools;
using Lines = std::vector<std::string>;

// The stand-in tool is started as "ffmpeg"; any name on PATH would do.
const std::vector<std::string> fake = {"ffmpeg", "-i", "x"};

// Reads the merged output to its end and splits it into lines.
Lines read_lines(ChildProcess& child) {
    Lines lines;
    LineSplitter splitter;
    const auto sink = [&](std::string_view line) { lines.emplace_back(line); };
    char buffer[7];  // small, so that lines arrive across many reads
    while (const std::size_t n = child.read_some(buffer, sizeof buffer)) {
        splitter.feed(std::string_view(buffer, n), sink);
    }
    splitter.finish(sink);
    return lines;
}

// Reads merged output until `text` has arrived, so the child is known to be running.
void read_until(ChildProcess& child, const std::string& text) {
    std::string got;
    char buffer[64];
    while (got.find(text) == std::string::npos) {
        const std::size_t n = child.read_some(buffer, sizeof buffer);
        ASSERT_GT(n, 0u) << "output ended before " << text;
        got.append(buffer, n);
    }
}

bool process_exists(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

// Every way of starting a child, each reduced to "start it and wait".
const std::vector<std::pair<const char*, std::function<void(const std::vector<std::string>&)>>>
    starters = {
        {"merged",
         [](const auto& argv) { ChildProcess(argv, ChildProcess::Output::merged).wait(); }},
        {"discard",
         [](const auto& argv) { ChildProcess(argv, ChildProcess::Output::discard).wait(); }},
        {"run_captured", [](const auto& argv) { run_captured(argv); }},
        {"run_discarding", [](const auto& argv) { run_discarding(argv); }},
        {"run_captured_bytes", [](const auto& argv) { run_captured_bytes(argv, std::nullopt); }},
};

TEST(ChildProcess, StartFailureCarriesTheSystemsDescription) {
    test::TempDir dir;
    const auto not_executable = dir / "plain.txt";
    std::ofstream(not_executable) << "not a program\n";
    ::chmod(not_executable.c_str(), 0644);

    const std::pair<std::string, std::string> cases[] = {
        {"tarvo-no-such-tool", "No such file or directory"},
        {"", "No such file or directory"},
        {(dir / "missing").string(), "No such file or directory"},
        {not_executable.string(), "Permission denied"},
        {dir.path().string(), "Permission denied"},
        {std::string(5000, 'x'), "File name too long"},
    };
    for (const auto& [starter, start] : starters) {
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
    constexpr int err_count = 5000;  // 100 kB, within one variable's limit
    FakeTools tools;
    tools.set("FAKE_MODE", "lines:" + std::to_string(line_count));
    std::string err_env;
    for (int i = 0; i < err_count; ++i) err_env += "0123456789abcdef\\ryz\\r\\n";
    tools.set("FAKE_ERR", err_env);
    tools.set("FAKE_EXIT", "4");

    const CapturedRun run = run_captured(fake);
    EXPECT_EQ(run.status, 4);
    std::string out;
    for (int i = 0; i < line_count; ++i) out += "line " + std::to_string(i) + "\n";
    EXPECT_GT(out.size(), 3'000'000u);
    EXPECT_TRUE(run.out == out) << "stdout differs, " << run.out.size() << " bytes";
    std::string err;
    for (int i = 0; i < err_count; ++i) err += "0123456789abcdef\nyz\n";
    EXPECT_GT(err.size(), 65536u);  // more than one pipe holds
    EXPECT_TRUE(run.err == err) << "stderr differs, " << run.err.size() << " bytes";
}

// A child that never answers is killed once its limit has passed, and the error says so in
// the user's words; one that answers in time is not disturbed by the limit.
TEST(ChildProcess, LimitedRunsGiveUpOnAChildThatNeverEnds) {
    FakeTools tools;
    tools.set("FAKE_PID_FILE", (tools.dir() / "pids").string());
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
    for (long pid; pids >> pid; ++count) EXPECT_EQ(::kill(static_cast<pid_t>(pid), 0), -1);
    EXPECT_EQ(count, 6);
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
    tools.set("FAKE_ARGS_FILE", args.string());
    tools.set("FAKE_PID_FILE", (dir / "pids").string());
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
    for (long pid; pids >> pid; ++count) EXPECT_EQ(::kill(static_cast<pid_t>(pid), 0), -1);
    EXPECT_GE(count, 4);
}

// The stand-in tool started in `mode` ("hang" or "ignore-term"), known to be running
// and past its own set-up once it has said "ready".
struct RunningChild {
    explicit RunningChild(const char* mode) {
        tools.set("FAKE_MODE", mode);
        tools.set("FAKE_OUT", "ready\\n");
        child = std::make_unique<ChildProcess>(fake, ChildProcess::Output::merged);
        read_until(*child, "ready\n");
    }
    FakeTools tools;
    std::unique_ptr<ChildProcess> child;
};

TEST(ChildProcess, TerminateFromAnotherThreadWhileRunning) {
    RunningChild running("hang");
    ChildProcess& child = *running.child;
    char buffer[16];
    EXPECT_EQ(child.read_some_for(buffer, sizeof buffer, 0), std::nullopt);
    EXPECT_FALSE(child.wait_for(0.0));
    EXPECT_FALSE(child.reaped());

    bool sent = false;
    std::thread stopper([&] { sent = child.terminate(); });
    EXPECT_EQ(child.wait(), -SIGTERM);
    stopper.join();
    EXPECT_TRUE(sent);
    EXPECT_FALSE(child.terminate());  // reaped: nothing is sent
    EXPECT_FALSE(child.terminate(true));
    EXPECT_EQ(child.wait(), -SIGTERM);
    EXPECT_EQ(child.read_some(buffer, sizeof buffer), 0u);
}

TEST(ChildProcess, WaiterOnAnotherThreadSeesTheTermination) {
    RunningChild running("hang");
    ExitStatus status = 0;
    std::thread waiter([&] { status = running.child->wait(); });
    EXPECT_TRUE(running.child->terminate());
    waiter.join();
    EXPECT_EQ(status, -SIGTERM);
    EXPECT_TRUE(running.child->wait_for(0.0));
}

TEST(ChildProcess, HardTerminateEndsAChildThatIgnoresSigterm) {
    RunningChild running("ignore-term");
    EXPECT_TRUE(running.child->terminate());
    EXPECT_FALSE(running.child->reaped());
    EXPECT_TRUE(running.child->terminate(true));
    EXPECT_EQ(running.child->wait(), -SIGKILL);
}

TEST(ChildProcess, DroppingARunningChildLeavesNoProcessBehind) {
    RunningChild running("ignore-term");
    const pid_t pid = running.child->pid();
    ASSERT_TRUE(process_exists(pid));
    running.child.reset();
    EXPECT_FALSE(process_exists(pid));  // neither running nor a zombie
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

TEST(ChildProcess, NoDescriptorLeakedOverManyRuns) {
    FakeTools tools;
    tools.set("FAKE_OUT", "out\\n");
    tools.set("FAKE_ERR", "err\\n");
    // Warm up whatever the library opens once (locale data and the like).
    run_captured(fake);
    const int before = test::open_fd_count();
    for (int i = 0; i < 200; ++i) {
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

}  // namespace
}  // namespace tarvo
