#include "core/windows_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvo {
namespace {

using Args = std::vector<std::string>;

// How the C runtime and CommandLineToArgvW split a command line after the program name:
// 2n backslashes and a quote give n backslashes and open or close a quoted part, 2n+1 and a
// quote give n backslashes and a quote; other backslashes are plain. The program name ends at
// the first blank outside quotes and has no escapes. (The real split is tested on Windows.)
Args split_like_windows(const std::string& line) {
    Args args;
    std::size_t i = 0;
    std::string program;
    bool quoted = false;
    for (; i < line.size(); ++i) {
        if (line[i] == '"') {
            quoted = !quoted;
        } else if (!quoted && (line[i] == ' ' || line[i] == '\t')) {
            break;
        } else {
            program += line[i];
        }
    }
    args.push_back(program);
    for (;;) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        std::string arg;
        quoted = false;
        for (; i < line.size(); ++i) {
            std::size_t backslashes = 0;
            while (i < line.size() && line[i] == '\\') {
                ++backslashes;
                ++i;
            }
            if (i < line.size() && line[i] == '"') {
                arg.append(backslashes / 2, '\\');
                if (backslashes % 2 == 1) {
                    arg += '"';
                } else {
                    quoted = !quoted;
                }
                continue;
            }
            arg.append(backslashes, '\\');
            if (i >= line.size()) break;
            if (!quoted && (line[i] == ' ' || line[i] == '\t')) break;
            arg += line[i];
        }
        args.push_back(arg);
    }
    return args;
}

TEST(WindowsCommandLine, QuotesOnlyWhatNeedsIt) {
    const std::pair<Args, std::string> cases[] = {
        {{"ffmpeg", "-i", "clip.mov"}, "ffmpeg -i clip.mov"},
        {{"ffmpeg", ""}, "ffmpeg \"\""},
        {{"ffmpeg", "two words"}, "ffmpeg \"two words\""},
        {{"ffmpeg", "tab\there"}, "ffmpeg \"tab\there\""},
        {{"ffmpeg", "mid\"dle"}, "ffmpeg \"mid\\\"dle\""},
        {{"ffmpeg", "trailing\\"}, "ffmpeg trailing\\"},
        {{"ffmpeg", "C:\\Program Files\\"}, "ffmpeg \"C:\\Program Files\\\\\""},
        {{"ffmpeg", "a\\\"b"}, "ffmpeg \"a\\\\\\\"b\""},
        {{"ffmpeg", "\\\\server\\share"}, "ffmpeg \\\\server\\share"},
        {{"ffmpeg", "ünïcødé ✨ clip.mov"}, "ffmpeg \"ünïcødé ✨ clip.mov\""},
        {{"C:\\Program Files\\ffmpeg\\ffmpeg.exe", "-y"},
         "\"C:\\Program Files\\ffmpeg\\ffmpeg.exe\" -y"},
        {{"ffmpeg"}, "ffmpeg"},
    };
    for (const auto& [argv, line] : cases) {
        EXPECT_EQ(windows_command_line(argv), line);
        EXPECT_EQ(split_like_windows(line), argv) << line;
    }
}

TEST(WindowsCommandLine, AwkwardArgumentsSplitBackExactly) {
    const Args awkward = {"",          " ",         "\"",           "\"\"",         "\\",
                          "\\\\",      "\\\"",      "a\\\\\"b c",   "x\\ y\\",      "\t\"\\",
                          "--o=\"a\"", "end\\\\\\", "\\\\a\\\\b\\", "q\"\"q\\\"\"", "ünï ✨\\"};
    Args argv = {"ffmpeg"};
    argv.insert(argv.end(), awkward.begin(), awkward.end());
    EXPECT_EQ(split_like_windows(windows_command_line(argv)), argv);
    for (const auto& arg : awkward) {
        const Args one = {"ffmpeg", arg, "after"};
        EXPECT_EQ(split_like_windows(windows_command_line(one)), one) << "[" << arg << "]";
    }
}

}  // namespace
}  // namespace tarvo
