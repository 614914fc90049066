/*
 * Checks the arithmetic that picks a lower video bitrate for a file over its size limit, and the
 * parsing that finds the audio's size in ffmpeg's output. Two tables of named cases each feed one
 * parameterized test, which makes a single call per row and compares the result exactly. A
 * separate test covers the top of the 64-bit range, where it checks bounds instead.
 */
#include "encode/size_fit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace tarvo {
namespace {

constexpr std::int64_t int64_max = std::numeric_limits<std::int64_t>::max();

struct KbpsCase {
    const char* name;
    // The three sizes share one unit, since only their ratio counts; fixed is the part a lower
    // bitrate does not shrink.
    std::int64_t current, actual, target, fixed;
    // Fractions are dropped, not rounded: 239.6 is expected as 239.
    std::int64_t expected;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const KbpsCase& c, std::ostream* os) { *os << c.name; }

class FittedKbps : public testing::TestWithParam<KbpsCase> {};

TEST_P(FittedKbps, ScalesTheShareThatFollowsTheBitrate) {
    const KbpsCase& c = GetParam();
    EXPECT_EQ(fitted_video_kbps(c.current, c.actual, c.target, c.fixed), c.expected);
}

// Names become part of the test names, so they must be unique and hold only letters, digits and
// underscores. A fixed share of 45000 leaves nothing of a 40000 target, hence the floor of 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, FittedKbps,
    testing::Values(
        // 500 * 40000 / 60000 * 0.97 = 323.3
        KbpsCase{"no_fixed_share_scales_the_whole_file", 500, 60000, 40000, 0, 323},
        // 500 * (40000 - 20480) / (60000 - 20480) * 0.97 = 239.6: the audio does not shrink
        KbpsCase{"fixed_share_is_left_out_of_the_ratio", 500, 60000, 40000, 20480, 239},
        KbpsCase{"negative_fixed_share_counts_as_none", 500, 60000, 40000, -5, 323},
        KbpsCase{"fixed_share_alone_over_the_target", 500, 60000, 40000, 45000, 1},
        KbpsCase{"fixed_share_as_large_as_the_file_is_ignored", 500, 60000, 40000, 70000, 323},
        KbpsCase{"never_below_one", 2, 1000000, 1000, 0, 1},
        KbpsCase{"zero_or_negative_target", 500, 60000, 0, 0, 1},
        KbpsCase{"zero_bitrate", 0, 60000, 40000, 0, 1},
        KbpsCase{"empty_file_keeps_the_bitrate", 500, 0, 40000, 0, 500},
        KbpsCase{"file_within_its_limit_keeps_the_bitrate", 500, 30000, 40000, 0, 500},
        KbpsCase{"largest_bitrate_within_its_limit", int64_max, 1, int64_max, 0, int64_max}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FittedKbpsRange, LargestValuesStayInRange) {
    // The exact answer is near 0.97 / 2 = 0.485 of the maximum; the bounds allow for rounding but
    // catch a product that wrapped around.
    const std::int64_t next = fitted_video_kbps(int64_max, int64_max, int64_max / 2, 0);
    EXPECT_GT(next, int64_max / 3);
    EXPECT_LT(next, int64_max / 2);
}

struct SummaryCase {
    const char* name;
    const char* line;
    // In bytes; nullopt means no usable figure, while 0 is a valid reading of a file without
    // audio.
    std::optional<std::int64_t> expected;
};
void PrintTo(const SummaryCase& c, std::ostream* os) { *os << c.name; }

class AudioFromSummary : public testing::TestWithParam<SummaryCase> {};

TEST_P(AudioFromSummary, ReadsOnlyTheClosingSummary) {
    const SummaryCase& c = GetParam();
    EXPECT_EQ(audio_bytes_from_summary(c.line), c.expected);
}

// Units count 1024 bytes, so 9223372036854775 kB fits as a number but overflows once multiplied.
INSTANTIATE_TEST_SUITE_P(
    Lines, AudioFromSummary,
    testing::Values(
        SummaryCase{"ffmpeg_5",
                    "video:812kB audio:141kB subtitle:0kB other streams:0kB global headers:0kB "
                    "muxing overhead: 0.512%",
                    141 * 1024},
        SummaryCase{"newer_ffmpeg",
                    "[out#0/webm @ 0x5581] video:812KiB audio:0KiB subtitle:0KiB other "
                    "streams:0KiB global headers:0KiB muxing overhead: 0.512%",
                    0},
        SummaryCase{"progress_line",
                    "frame=  10 fps=0.0 q=27.0 size= 7kB time=00:00:00.51 bitrate= 108.0kbits/s",
                    std::nullopt},
        SummaryCase{"audio_key_without_summary", "Stream #0:1: audio:141kB", std::nullopt},
        SummaryCase{"no_audio_figure", "video:812kB subtitle:0kB muxing overhead: 1%",
                    std::nullopt},
        SummaryCase{"no_digits", "video:812kB audio:kB muxing overhead: 1%", std::nullopt},
        SummaryCase{"other_unit", "video:812kB audio:141MB muxing overhead: 1%", std::nullopt},
        SummaryCase{"too_many_digits",
                    "video:1kB audio:99999999999999999999999kB muxing overhead: 1%", std::nullopt},
        SummaryCase{"kib_that_overflow_as_bytes",
                    "video:1kB audio:9223372036854775kB muxing overhead: 1%", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvo
