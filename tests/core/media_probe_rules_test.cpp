// The probe's reading of ffprobe's answers, and the tool check, against the stand-in tool.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/media_probe.h"
#include "core/path_text.h"
#include "test_support.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;
using test::FakeTools;
using test::TempDir;
using Lines = std::vector<std::string>;

// Compared in full where the answers give no usable size or duration. Cases with error_has must
// fail with some other message.
constexpr const char* failed_to_read = "Failed to read duration/resolution with ffprobe";

// The stand-in tool's escapes, so that cases can be written with real line ends.
std::string escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            // The backslash is escaped as well, so that a literal backslash followed by n stays
            // distinct from a line end.
            case '\\':
                out += "\\\\";
                break;
            default:
                out += c;
                break;
        }
    }
    return out;
}

// A file that cannot be opened gives an empty list, because the first getline already fails. A
// tool that was never started therefore counts as zero runs.
Lines read_lines(const fs::path& file) {
    Lines lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

int run_count(const fs::path& args_file) {
    int runs = 0;
    for (const auto& line : read_lines(args_file)) runs += line == "--";
    return runs;
}

// One scripted answer of the tool and what the probe must make of it. With error and error_has
// both null the probe must succeed, and only then are duration, width and height compared. The
// defaults stand for a tool that prints nothing and exits with 0.
struct Case {
    const char* what;
    const char* out = "";         // first run's standard output
    const char* format_out = "";  // second run's standard output
    int exit = 0;                 // first run's exit status
    int format_exit = 0;          // second run's exit status
    const char* err = "";         // standard error of both runs
    double duration = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    const char* error = nullptr;      // the exact failure message
    const char* error_has = nullptr;  // or a part of it
    // 2 where the first run leaves no readable duration and the probe has to ask for that of the
    // file.
    int runs = 1;
};

// The last line of a key wins, even if it is unreadable: "duration=4.0" followed by "duration=N/A"
// leaves no duration, so the second run supplies 6.25. The second run depends on the duration
// alone: a missing width with a readable duration fails after one run, while empty output still
// leads to a second. Malformed sizes fail before it. Too large a duration (1e999) is unreadable,
// but 1e-999 reads as 0. Where one run is expected, a format_out of "9.0" would show up as a wrong
// duration if it were used.
const Case cases[] = {
    {.what = "stream duration: one run",
     .out = "width=1920\nheight=1080\nduration=5.500000\n",
     .format_out = "9.0",
     .duration = 5.5,
     .width = 1920,
     .height = 1080},
    {.what = "letters in width fail at once",
     .out = "height=1080\nwidth=12px\nduration=N/A\n",
     .format_out = "9.0",
     .error_has = "12px"},
    {.what = "letters in height fail at once",
     .out = "width=10\nheight=ten\n",
     .format_out = "9.0",
     .error_has = "ten"},
    {.what = "empty width",
     .out = "width=\nheight=10\n",
     .format_out = "9.0",
     .error_has = "width"},
    {.what = "width beyond 64 bits",
     .out = "width=99999999999999999999\nheight=1\nduration=1\n",
     .error_has = "99999999999999999999"},
    {.what = "blanks around digits",
     .out = "width= 1920 \nheight=\t1080\t\nduration= 2.5 \n",
     .duration = 2.5,
     .width = 1920,
     .height = 1080},
    {.what = "duration with a further = does not read",
     .out = "width=1\nheight=2\nduration=1=2\n",
     .format_out = "3.5\n",
     .duration = 3.5,
     .width = 1,
     .height = 2,
     .runs = 2},
    {.what = "other keys, other case and leading blanks are skipped",
     .out = "Width=x\n width=x\nfoo=bar\nwidthx=3\nwidth\n\n=\nwidth=7\nheight=8\nHEIGHT=x\n"
            " height=x\nDuration=9\n duration=9\nduration=1.5\n",
     .format_out = "9.0",
     .duration = 1.5,
     .width = 7,
     .height = 8},
    {.what = "readable duration then unreadable: the second run decides",
     .out = "width=1\nheight=2\nduration=4.0\nduration=N/A\n",
     .format_out = "6.25",
     .duration = 6.25,
     .width = 1,
     .height = 2,
     .runs = 2},
    {.what = "unreadable duration then readable",
     .out = "duration=N/A\nduration=4.0\nwidth=1\nheight=2",
     .format_out = "9.0",
     .duration = 4.0,
     .width = 1,
     .height = 2},
    {.what = "the last line of a key counts",
     .out = "width=1\nheight=3\nwidth=2\nheight=4\nduration=1\nduration=2\n",
     .duration = 2.0,
     .width = 2,
     .height = 4},
    {.what = "zero is returned as printed",
     .out = "width=0\nheight=0\nduration=0.0\n",
     .format_out = "9.0",
     .duration = 0.0,
     .width = 0,
     .height = 0},
    {.what = "signs are kept",
     .out = "width=-5\nheight=+7\nduration=-1.5\n",
     .duration = -1.5,
     .width = -5,
     .height = 7},
    {.what = "64-bit extremes",
     .out = "width=-9223372036854775808\nheight=9223372036854775807\nduration=1e-999\n",
     .duration = 0.0,
     .width = INT64_MIN,
     .height = INT64_MAX},
    {.what = "duration beyond double: the second run decides",
     .out = "width=1\nheight=2\nduration=1e999\n",
     .format_out = "2.0",
     .duration = 2.0,
     .width = 1,
     .height = 2,
     .runs = 2},
    {.what = "universal line ends",
     .out = "width=640\r\nheight=480\rduration=1.5\r\n",
     .duration = 1.5,
     .width = 640,
     .height = 480},
    {.what = "error text on success is ignored",
     .out = "width=2\nheight=3\nduration=4\n",
     .err = "warning: something\n",
     .duration = 4.0,
     .width = 2,
     .height = 3},
    {.what = "failure with only white space on stderr",
     .out = "width=1\nheight=2\nduration=3\n",
     .exit = 1,
     .err = " \n\t \r\n",
     .error = "ffprobe failed"},
    {.what = "failure with nothing on stderr", .exit = 2, .error = "ffprobe failed"},
    {.what = "failure message is trimmed", .exit = 1, .err = "  boom \n", .error = "boom"},
    {.what = "failure message keeps its inner lines",
     .exit = 1,
     .err = "\n  first line\r\nsecond line \r\n",
     .error = "first line\nsecond line"},
    {.what = "second run failing; its error text is not used",
     .out = "width=1\nheight=2\n",
     .format_out = "7.0",
     .format_exit = 1,
     .err = "noise",
     .error = failed_to_read,
     .runs = 2},
    {.what = "second run unreadable",
     .out = "width=1\nheight=2\nduration=N/A\n",
     .format_out = "N/A\n",
     .error = failed_to_read,
     .runs = 2},
    {.what = "second run not finite",
     .out = "width=1\nheight=2\nduration=nan\n",
     .format_out = "nan",
     .error = failed_to_read,
     .runs = 2},
    {.what = "second run with blanks around its number",
     .out = "width=1\nheight=2\n",
     .format_out = "  \n 7.5 \r\n",
     .duration = 7.5,
     .width = 1,
     .height = 2,
     .runs = 2},
    {.what = "no width although the duration reads: no second run",
     .out = "height=2\nduration=1.0\n",
     .format_out = "9.0",
     .error = failed_to_read},
    {.what = "no video stream: second run, then failure",
     .out = "",
     .format_out = "3.0",
     .error = failed_to_read,
     .runs = 2},
};

TEST(MediaProbeRules, KeyValueAnswers) {
    for (const auto& c : cases) {
        // A new folder for each case means a new argument log, so the count at the end covers this
        // case's runs alone.
        TempDir dir;
        FakeTools tools({"ffprobe"});
        tools.set("FAKE_OUT", escape(c.out));
        tools.set("FAKE_OUT_FORMAT", escape(c.format_out));
        tools.set("FAKE_EXIT", std::to_string(c.exit));
        tools.set("FAKE_EXIT_FORMAT", std::to_string(c.format_exit));
        tools.set("FAKE_ERR", escape(c.err));
        tools.set("FAKE_ARGS_FILE", utf8_of(dir / "args"));
        try {
            const ProbeResult r = ffprobe_get_duration_and_resolution("clip.mp4");
            // Reached only when the probe returned, so a case that names an error has already gone
            // wrong here.
            EXPECT_FALSE(c.error || c.error_has) << c.what << ": did not fail";
            EXPECT_EQ(r.duration, c.duration) << c.what;
            EXPECT_EQ(r.width, c.width) << c.what;
            EXPECT_EQ(r.height, c.height) << c.what;
        } catch (const ProbeError& e) {
            const std::string message = e.what();
            if (c.error) {
                EXPECT_EQ(message, c.error) << c.what;
            } else if (c.error_has) {
                EXPECT_NE(message.find(c.error_has), std::string::npos)
                    << c.what << ": " << message;
                // A malformed size must be reported with its own message, not with the general one
                // that a missing width gives.
                EXPECT_NE(message, failed_to_read) << c.what;
            } else {
                ADD_FAILURE() << c.what << ": failed with " << message;
            }
        }
        // Checked after success and failure alike. For "width=12px" the count of 1 shows that the
        // probe gave up before the second run, although the duration was N/A.
        EXPECT_EQ(run_count(dir / "args"), c.runs) << c.what;
    }
}

// A relative name that starts with "-" or contains a colon gets "./" in front, since ffprobe would
// take the first for an option and could take the part before the colon for a protocol. Blanks and
// brackets need no change, and an absolute path already starts with a slash.
TEST(MediaProbeRules, ArgumentsOfBothRunsWithASafePath) {
    const std::pair<std::string, std::string> paths[] = {
        {"-x.mov", "./-x.mov"},
        {"ab:c.mov", "./ab:c.mov"},
        {"clip with blanks [1].mov", "clip with blanks [1].mov"},
        {"/abs/-x:y.mov", "/abs/-x:y.mov"},
    };
    for (const auto& [path, passed] : paths) {
        TempDir dir;
        FakeTools tools({"ffprobe"});
        // The answer has no duration line, which forces the second run and so puts both argument
        // lists into one log. The line ends are written in escaped form here, without the helper.
        tools.set("FAKE_OUT", "width=1\\nheight=2\\n");
        tools.set("FAKE_OUT_FORMAT", "3.0");
        tools.set("FAKE_ARGS_FILE", utf8_of(dir / "args"));
        EXPECT_EQ(ffprobe_get_duration_and_resolution(path).duration, 3.0);
        // The log holds one argument per line, the program's name first. The first run keeps the
        // keys (nokey=0) because its three values must be told apart; the second asks for a single
        // value and takes it bare (nokey=1). The comparison is exact, so a change in the order of
        // the arguments fails it too.
        const Lines expected = {
            "ffprobe",
            "-v",
            "error",
            "-select_streams",
            "v:0",
            "-show_entries",
            "stream=width,height,duration",
            "-of",
            "default=noprint_wrappers=1:nokey=0",
            passed,
            "--",
            "ffprobe",
            "-v",
            "error",
            "-show_entries",
            "format=duration",
            "-of",
            "default=noprint_wrappers=1:nokey=1",
            passed,
            "--",
        };
        EXPECT_EQ(read_lines(dir / "args"), expected) << path;
    }
}

TEST(MediaProbeRules, ToolThatCannotStartFailsWithTheSystemsDescription) {
    TempDir empty;
    // With an empty folder as the search path, even an installed ffprobe is not found.
    test::ScopedPath path(utf8_of(empty.path()));
    try {
        ffprobe_get_duration_and_resolution("clip.mp4");
        // Without this line the test would pass silently if the probe returned normally.
        ADD_FAILURE() << "probe without ffprobe did not fail";
    } catch (const ProbeError& e) {
        // Only a part is compared, so the message may say more than the system's own words.
        EXPECT_NE(std::string(e.what()).find(test::not_found_description()), std::string::npos)
            << e.what();
    }
}

// What counts is that the program could be started: the exit status of 1 for -version does not
// matter.
TEST(HasTool, TrueWheneverTheProgramStarts) {
    TempDir dir;
    FakeTools tools({"ffmpeg"});
    tools.set("FAKE_EXIT_VERSION", "1");
    tools.set("FAKE_ARGS_FILE", utf8_of(dir / "args"));
    EXPECT_TRUE(has_tool("ffmpeg"));
    EXPECT_EQ(read_lines(dir / "args"), (Lines{"ffmpeg", "-version", "--"}));

    // Its output is thrown away, so a talkative tool cannot stall the check.
    tools.set("FAKE_MODE", "lines:200000");
    // Standard error is filled as well as standard output, because a full pipe on either one would
    // block a tool whose output nobody takes.
    tools.set("FAKE_ERR", std::string(30000, 'e'));  // about what one variable holds on Windows
    tools.set("FAKE_ERR_LINES", "10000");
    EXPECT_TRUE(has_tool("ffmpeg"));
}

// A tool that hangs was still started, so it counts as present. The check must also come back by
// itself and not wait for the tool to end.
TEST(HasTool, TrueForAProgramThatStartsButGivesNoAnswer) {
    FakeTools tools({"ffmpeg"});
    tools.set("FAKE_MODE", "hang");  // ended at the probes' time limit
    EXPECT_TRUE(has_tool("ffmpeg"));
}

TEST(HasTool, FalseWhenTheProgramCannotStart) {
    FakeTools tools({"ffmpeg"});
    // A name that exists but is no program, which is a different failure from a name that is not
    // found.
    const fs::path not_executable = tools.dir() / "tarvo-plain-file";
    // The temporary stream is closed at the end of this statement, so the text is written before
    // the permissions change.
    std::ofstream(not_executable) << "not a program\n";
    // Replaces the permissions as a whole, leaving no execute bit for anyone.
    fs::permissions(not_executable, fs::perms::owner_read | fs::perms::owner_write |
                                        fs::perms::group_read | fs::perms::others_read);
    // Besides the plain file: an unknown name, an empty one, an absolute path that leads nowhere,
    // and a name far longer than file systems usually allow. Each must give false and not throw.
    const std::vector<std::string> names = {"tarvo-no-such-tool", "tarvo-plain-file", "",
                                            "/nonexistent/ffmpeg", std::string(5000, 'x')};
    // Cutting the name keeps a failure message readable for the one with 5000 characters.
    for (const auto& name : names) EXPECT_FALSE(has_tool(name)) << name.substr(0, 80);
}

}  // namespace
}  // namespace tarvo
