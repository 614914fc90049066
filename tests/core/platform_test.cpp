#include "core/platform.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "core/path_text.h"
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

#ifdef _WIN32
TEST(Platform, ANameWithoutAUtf8FormStillGivesText) {
    // NTFS takes any 16-bit units for a name; a lone surrogate has no UTF-8 form.
    EXPECT_EQ(utf8_of(std::filesystem::path(L"clip\xD800.mov")), "clip\xEF\xBF\xBD.mov");
    EXPECT_EQ(utf8_of(std::filesystem::path(L"\xD83D\xDE00 \xDC00")),
              "\xF0\x9F\x98\x80 \xEF\xBF\xBD");
}
#endif

}  // namespace
}  // namespace tarvo
