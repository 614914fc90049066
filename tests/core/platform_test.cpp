#include "core/platform.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "test_platform.h"

namespace tarvo {
namespace {

TEST(Platform, NullDeviceAndPrefixes) {
    // "/dev/null" and exact prefixes on POSIX; "NUL" and prefixes without regard to case on
    // Windows, whose file names do not tell case apart either.
    const bool windows = test::file_names_ignore_case();
    EXPECT_STREQ(null_device_name(), windows ? "NUL" : "/dev/null");
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"tarvo_pass_1_clip-0.log", "tarvo_pass_1_clip", true},
        {"tarvo_pass_1_clip", "tarvo_pass_1_clip", true},
        {"Tarvo_Pass_1_clip-0.log", "tarvo_pass_1_clip", windows},
        {"TARVO_PASS_1_CLIP", "tarvo_pass_1_clip", windows},
        {"tarvo_pass_1_cli", "tarvo_pass_1_clip", false},
        {"x", "", true},
        {"", "x", false},
    };
    for (const auto& [name, prefix, expected] : cases) {
        EXPECT_EQ(name_has_prefix(name, prefix), expected) << name << " / " << prefix;
    }
}

}  // namespace
}  // namespace tarvo
