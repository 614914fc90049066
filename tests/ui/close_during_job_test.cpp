#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "core/child_process.h"
#include "core/path_text.h"
#include "test_support.h"
#include "ui/qt_text.h"
#include "ui/settings_store.h"

namespace tarvo::test {
namespace {

namespace fs = std::filesystem;

struct ClosePhase {
    const char* name;
    const char* close_at;      // the log text after which the window is closed
    const char* hanging;       // the stand-in variable that keeps that pass running
    int request = 0;           // a signal that asks the program to end, in place of the close
    bool end_session = false;  // Windows: a logoff asks it instead
    int second_request = 0;    // a signal right after the first, as a logout sends
};
void PrintTo(const ClosePhase& c, std::ostream* os) { *os << c.name; }

class CloseDuringJob : public testing::TestWithParam<ClosePhase> {};

// Closing the window while ffmpeg runs stops it: an encoder deaf to the polite request is
// killed a second later, the unfinished output and the statistics go, the earlier file stays,
// the settings are kept, and the program ends with status 0, in a process of its own as a
// real close would. The system's request to end (a logout, `kill`, Ctrl+C) is taken the same
// way, and the program then ends by that signal; on Windows, a logoff.
TEST_P(CloseDuringJob, TakesTheEncoderAlongAndLeavesNothingBehind) {
    const ClosePhase& c = GetParam();
    TempDir dir;
    TempDir tmp;
    FakeTools tools;
    tools.set("FAKE_OUT_FFPROBE", "width=160\\nheight=90\\nduration=1.0\\n");
    tools.set(test::temp_dir_variable(), utf8_of(tmp.path()));
    // The closing window writes its settings; they belong to this test alone.
    tools.set("XDG_CONFIG_HOME", utf8_of(tmp.path() / "config"));
    tools.set("FAKE_PASSLOG", "1");
    tools.set("FAKE_OUTPUT_BYTES", "3000");
    tools.set("FAKE_PID_FILE", utf8_of(tmp / "pids"));
    tools.set(c.hanging, "ignore-term");
    const fs::path clip = dir / "clip.mov";
    std::ofstream(clip) << "x";
    const fs::path out = dir / "out";
    fs::create_directory(out);
    std::ofstream(out / "output.webm") << "the earlier file";

    std::vector<std::string> argv = {TARVO_CLOSE_DURING_JOB, utf8_of(clip), utf8_of(out),
                                     std::string(c.close_at)};
    if (c.request != 0) argv.push_back(std::to_string(c.request));
    if (c.second_request != 0) argv.push_back(std::to_string(c.second_request));
    if (c.end_session) {
        argv.push_back("end-session");
        // A logoff reaches a window of the system's own, which the offscreen platform has not.
        tools.set("QT_QPA_PLATFORM", "windows");
    }
    // Bounded, so that a program that never ends fails the test instead of hanging it.
    const CapturedRun run = run_captured(argv, std::chrono::minutes(2));
    EXPECT_EQ(run.status, -c.request) << run.out << run.err;
    std::smatch ended;
    ASSERT_TRUE(std::regex_search(run.out, ended, std::regex("ended (\\d+) ms after the close")))
        << run.out << run.err;
    // One second of grace for the encoder and some for the tidying up on a busy machine; the
    // plain stop's five seconds would not fit.
    EXPECT_LT(std::stoi(ended[1]), 4000) << run.out;
    if (c.end_session) {
        // The system ends the process once the logoff is answered: tidying up comes first.
        EXPECT_NE(run.out.find("no worker when the session ended"), std::string::npos) << run.out;
    }

    std::ifstream pids(tmp / "pids");
    int children = 0;
    for (long pid; pids >> pid; ++children) {
        EXPECT_FALSE(process_exists(pid)) << "stand-in " << pid << " still runs";
    }
    EXPECT_GE(children, 1);
    EXPECT_EQ(names_in(out), std::set<std::string>{"output.webm"});
    EXPECT_EQ(read_file(out / "output.webm"), "the earlier file");
    for (const std::string& name : names_in(tmp.path())) {
        EXPECT_FALSE(name.starts_with("tarvo_pass_")) << name << " was left";
    }
    EXPECT_FALSE(read_file(path_from_utf8(to_utf8(remembered_settings_file()))).empty())
        << "the settings were not kept";
    EXPECT_EQ(run.err.find("ERROR: AddressSanitizer"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("runtime error"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Phases, CloseDuringJob,
                         testing::Values(ClosePhase{"pass_one", "-pass 1", "FAKE_MODE_PASS1"},
                                         ClosePhase{"pass_two", "-pass 2", "FAKE_MODE_PASS2"}),
                         [](const auto& info) { return std::string(info.param.name); });

#ifdef _WIN32
INSTANTIATE_TEST_SUITE_P(Session, CloseDuringJob,
                         testing::Values(ClosePhase{"logoff_in_pass_two", "-pass 2",
                                                    "FAKE_MODE_PASS2", 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });
#else
INSTANTIATE_TEST_SUITE_P(
    Signals, CloseDuringJob,
    testing::Values(ClosePhase{"terminate_in_pass_two", "-pass 2", "FAKE_MODE_PASS2", SIGTERM},
                    ClosePhase{"interrupt_in_pass_one", "-pass 1", "FAKE_MODE_PASS1", SIGINT},
                    ClosePhase{"hang_up_in_pass_two", "-pass 2", "FAKE_MODE_PASS2", SIGHUP},
                    ClosePhase{"logout_in_pass_two", "-pass 2", "FAKE_MODE_PASS2", SIGTERM, false,
                               SIGHUP}),
    [](const auto& info) { return std::string(info.param.name); });
#endif

}  // namespace
}  // namespace tarvo::test
