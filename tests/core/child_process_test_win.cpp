// What only Windows does: the command line a child splits back into its arguments, the
// program looked up on PATH alone, and the system's own descriptions of a failed start.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "child_process_test_support.h"
#include "core/child_process.h"
#include "core/path_text.h"
#include "core/windows_text.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;
using test::fake;
using test::FakeTools;
using test::Lines;
using test::read_lines;
using test::recorded_runs;
using test::starters;

// Makes `dir` the current folder for the lifetime of the object.
class CurrentFolder {
  public:
    explicit CurrentFolder(const fs::path& dir) : old_(fs::current_path()) {
        fs::current_path(dir);
    }
    ~CurrentFolder() { fs::current_path(old_); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

  private:
    fs::path old_;
};

// Arguments whose quoting goes wrong one way or another when done by hand.
const Lines awkward_arguments = {
    "",
    " ",
    "plain",
    "two words",
    "tab\there",
    "\t",
    "\"",
    "\"\"",
    "\"quoted\"",
    "mid\"dle",
    "\\",
    "\\\\",
    "trailing\\",
    "trailing\\\\",
    "C:\\Program Files\\Tarvo\\",
    "\\\"",
    "back\\\"slash quote",
    "back\\\\\"slashes",
    "\\\\server\\share\\a b",
    "a\\\\b c",
    "--opt=\"x y\"",
    "%PATH%",
    "^&|<>()",
    "*?[]",
    "ünïcødé ✨ clip.mov",
    "-passlogfile",
    "C:\\users\\root\\Temp\\tarvo_pass_1_ünï",
};

TEST(WindowsChildProcess, EveryArgumentArrivesExactlyAsGiven) {
    FakeTools tools;
    const fs::path crt = tools.dir() / "crt.txt";
    const fs::path shell = tools.dir() / "shell.txt";
    tools.set("FAKE_ARGS_FILE", utf8_of(crt));
    tools.set("FAKE_SPLIT_FILE", utf8_of(shell));

    Lines argv = {"ffmpeg"};
    argv.insert(argv.end(), awkward_arguments.begin(), awkward_arguments.end());
    ASSERT_EQ(run_captured(argv).status, 0);
    // Each on its own too, where nothing before or after it can hide a stray quote.
    for (const auto& arg : awkward_arguments) ASSERT_EQ(run_discarding({"ffmpeg", arg}), 0);

    for (const fs::path& file : {crt, shell}) {
        const std::vector<Lines> runs = recorded_runs(file);
        ASSERT_EQ(runs.size(), awkward_arguments.size() + 1) << utf8_of(file);
        EXPECT_EQ(runs[0], argv) << utf8_of(file);
        for (std::size_t i = 0; i < awkward_arguments.size(); ++i) {
            EXPECT_EQ(runs[i + 1], (Lines{"ffmpeg", awkward_arguments[i]}))
                << utf8_of(file) << ": [" << awkward_arguments[i] << "]";
        }
    }
}

TEST(WindowsChildProcess, ProgramInAFolderWithBlanksAndNonAsciiCharacters) {
    test::TempDir dir;
    const fs::path folder = dir.path() / path_from_utf8("tools ünï ✨");
    fs::create_directory(folder);
    const fs::path program = test::put_program(test::fake_tool_program(), folder, "ffmpeg");
    FakeTools tools;
    const fs::path args = tools.dir() / "args.txt";
    tools.set("FAKE_ARGS_FILE", utf8_of(args));
    tools.set("FAKE_OUT", "ran\\n");

    // By its full name, with and without ".exe", and by its bare name on PATH.
    EXPECT_EQ(run_captured({utf8_of(program), "x"}).out, "ran\n");
    EXPECT_EQ(run_captured({utf8_of(folder / "ffmpeg"), "y"}).out, "ran\n");
    test::ScopedPath path(utf8_of(folder));
    EXPECT_EQ(run_captured({"ffmpeg", "z"}).out, "ran\n");
    const std::vector<Lines> runs = recorded_runs(args);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0], (Lines{utf8_of(program), "x"}));
    EXPECT_EQ(runs[2], (Lines{"ffmpeg", "z"}));
}

TEST(WindowsChildProcess, ProgramIsTakenFromPathAloneNeverFromTheCurrentFolder) {
    // A clip's folder holding an "ffmpeg.exe" of someone else's.
    test::TempDir clip_folder;
    test::put_program(test::fake_tool_program(), clip_folder.path(), "ffmpeg");
    std::ofstream(clip_folder / "ffprobe.exe") << "not a program\n";
    test::TempDir empty;
    CurrentFolder here(clip_folder.path());

    {
        // Neither PATH nor a relative folder on it reaches the planted program.
        for (const std::string& path :
             {utf8_of(empty.path()), std::string("."), std::string(".;") + utf8_of(empty.path()),
              std::string("")}) {
            test::ScopedPath scoped(path);
            for (const auto& [starter, start] : starters()) {
                EXPECT_THROW(start({"ffmpeg", "-version"}), ProcessStartError)
                    << starter << " with PATH=" << path;
            }
        }
    }
    // With the stand-in on PATH, that one runs, also where the current folder holds a file of
    // the same name that is no program at all.
    FakeTools tools({"ffmpeg", "ffprobe"}, true);
    tools.set("FAKE_OUT", "from PATH\\n");
    for (const char* name : {"ffmpeg", "ffprobe", "FFPROBE.EXE"}) {
        const CapturedRun run = run_captured({name});
        EXPECT_EQ(run.status, 0) << name;
        EXPECT_EQ(run.out, "from PATH\n") << name;
    }
}

TEST(WindowsChildProcess, StartFailureCarriesTheSystemsDescription) {
    test::TempDir dir;
    const auto not_a_program = dir / "plain.txt";
    std::ofstream(not_a_program) << "not a program\n";
    test::ScopedPath path(utf8_of(dir.path()));

    const std::pair<std::string, unsigned long> cases[] = {
        {"tarvo-no-such-tool", ERROR_FILE_NOT_FOUND},
        {"", ERROR_FILE_NOT_FOUND},
        {utf8_of(dir / "missing"), ERROR_FILE_NOT_FOUND},
        {utf8_of(dir.path()), ERROR_ACCESS_DENIED},
        {std::string(5000, 'x'), ERROR_FILE_NOT_FOUND},
    };
    for (const auto& [starter, start] : starters()) {
        for (const auto& [program, code] : cases) {
            try {
                start({program, "-version"});
                ADD_FAILURE() << starter << " started " << program.substr(0, 80);
            } catch (const ProcessStartError& e) {
                const std::string what = e.what();
                EXPECT_NE(what.find(system_message(code)), std::string::npos)
                    << starter << ": " << what;
                EXPECT_NE(what.find(program.substr(0, 80)), std::string::npos) << what;
            }
        }
        // A file that is no program: the system's words, with the name where they have "%1".
        try {
            start({utf8_of(not_a_program)});
            ADD_FAILURE() << starter << " started a text file";
        } catch (const ProcessStartError& e) {
            const std::string what = e.what();
            EXPECT_EQ(what.find("%1"), std::string::npos) << what;
            EXPECT_NE(what.find(utf8_of(not_a_program)), std::string::npos) << what;
        }
    }
}

TEST(WindowsChildProcess, StandardInputIsTheNullDevice) {
    FakeTools tools;
    tools.set("FAKE_MODE", "stdin");
    EXPECT_EQ(run_captured(fake).out, "stdin:0\n");
    ChildProcess child(fake, ChildProcess::Output::merged);
    EXPECT_EQ(read_lines(child), Lines{"stdin:0"});
    EXPECT_EQ(child.wait(), 0);
    EXPECT_EQ(run_discarding(fake), 0);
}

TEST(WindowsChildProcess, TerminateEndsTheChildOutrightOnlyWhileItIsHeld) {
    test::RunningChild running("ignore-term");
    EXPECT_TRUE(running.child->terminate());
    EXPECT_EQ(running.child->wait(), TERMINATED_EXIT_CODE);
    EXPECT_FALSE(running.child->terminate(true));  // waited for: nothing is sent
}

}  // namespace
}  // namespace tarvo
