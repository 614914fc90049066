/*
 * Checks that a path a tool could take for an option or a protocol gets "./" in front, while other
 * paths pass unchanged.
 */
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
        {"a:b.mov", "./a:b.mov"},
        {"rtmp:x", "./rtmp:x"},
        {"c:d", "./c:d"},
        {"a:b/c.mov", "./a:b/c.mov"},  // the colon comes before the first folder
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

    // A colon after 100000 characters still counts, so the search for it must not stop at some
    // fixed length.
    const std::string long_name(100000, 'a');
    EXPECT_EQ(tool_safe_path(long_name), long_name);
    EXPECT_EQ(tool_safe_path(long_name + ":x"), "./" + long_name + ":x");
}

}  // namespace
}  // namespace tarvo
