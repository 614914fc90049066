#include "core/tool_path.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvo {
namespace {

TEST(ToolSafePath, OptionAndProtocolLookalikesGetADotSlash) {
    const std::pair<std::string, std::string> cases[] = {
        {"-x.mov", "./-x.mov"},
        {"-", "./-"},
        {"-dir/x.mov", "./-dir/x.mov"},
        {"rtmp:x", "./rtmp:x"},
#ifdef _WIN32
        // A letter and a colon are a drive there (no name holds a colon), which ffmpeg reads
        // as a path: "./C:x" would be the stream "x" of a file "C".
        {"a:b.mov", "a:b.mov"},
        {"c:d", "c:d"},
        {"C:", "C:"},
        {"D:renders\\out.webm", "D:renders\\out.webm"},
        {"a:b/c.mov", "a:b/c.mov"},
        {"ab:c", "./ab:c"},
#else
        {"a:b.mov", "./a:b.mov"},
        {"c:d", "./c:d"},
        {"a:b/c.mov", "./a:b/c.mov"},  // the colon comes before the first folder
#endif
        {"dir/a:b", "dir/a:b"},
        {"dir/-x", "dir/-x"},
        {"./-x", "./-x"},
        {"/abs/-x", "/abs/-x"},
        {"/abs/a:b", "/abs/a:b"},
        {"x.mov", "x.mov"},
        {"clip with blanks [1].mov", "clip with blanks [1].mov"},
        {"", ""},
    };
    for (const auto& [path, safe] : cases) EXPECT_EQ(tool_safe_path(path), safe) << path;

    const std::string long_name(100000, 'a');
    EXPECT_EQ(tool_safe_path(long_name), long_name);
    EXPECT_EQ(tool_safe_path(long_name + ":x"), "./" + long_name + ":x");
}

TEST(InputOptions, OnlyAPictureNamedAsAFrameNumberSeriesIsToldToReadItself) {
    const std::vector<std::string> none = {"-pattern_type", "none"};
    const std::pair<const char*, bool> cases[] = {
        {"logo%d.png", true},       {"/clips/a%03d.JPG", true},  {"/%d/clip.png", true},
        {"a%%x%d.tiff", true},      {"logo%d.mov", false},       {"100%.png", false},
        {"a%d%d.png", false},       {"a%%d.png", false},         {"a%5%d.png", false},
        {"%0000000001d.png", true}, {"%9999999999d.png", false}, {"p%d.pnm", true},
        {"logo.png", false},        {"logo%d", false},           {"logo%d.png.mkv", false},
    };
    for (const auto& [path, told] : cases) {
        EXPECT_EQ(input_options_for(path), told ? none : std::vector<std::string>{}) << path;
    }
}

}  // namespace
}  // namespace tarvo
