/*
 * Checks that the null device is "/dev/null" and that name_has_prefix compares exactly, letter
 * case included: a name fits itself and the empty prefix, but not a prefix longer than the name.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "core/platform.h"

namespace tarvo {
namespace {

TEST(Platform, NullDeviceAndExactPrefixes) {
    EXPECT_STREQ(null_device_name(), "/dev/null");
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"tarvo_pass_1_clip-0.log", "tarvo_pass_1_clip", true},
        {"tarvo_pass_1_clip", "tarvo_pass_1_clip", true},
        {"Tarvo_Pass_1_clip-0.log", "tarvo_pass_1_clip", false},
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
