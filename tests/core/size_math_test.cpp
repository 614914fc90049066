/*
 * Pins the arithmetic that links a size target, a clip's length and its bitrates, and the text in
 * which sizes are shown. Bitrate rows go through expect_bitrates, while estimates are compared
 * with bit counts worked out by hand. One test feeds a computed bitrate back into the estimate to
 * show where the two part. A megabyte here is 1024 * 1024 bytes, but a kilobit is 1000 bits.
 */
#include "core/size_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tarvo {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr std::int64_t int_max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t int_min = std::numeric_limits<std::int64_t>::min();

// One row: the inputs in the order the function takes them, then the whole kb/s expected for the
// video alone.
struct BitrateCase {
    double target_mb;
    double duration_seconds;
    std::int64_t audio_kbps;
    std::int64_t kbps;
};

void expect_bitrates(std::initializer_list<BitrateCase> cases) {
    for (const auto& c : cases) {
        EXPECT_EQ(compute_video_bitrate_kbps_from_target_mb(c.target_mb, c.duration_seconds,
                                                            c.audio_kbps),
                  c.kbps)
            << c.target_mb << " MB, " << c.duration_seconds << " s, " << c.audio_kbps << " kb/s";
    }
}

// 30 MB is 30 * 1024 * 1024 * 8 / 1000 = 251658.24 kilobits. Over 10 s that is 25165.824 kb/s,
// less 192 for the audio 24973.824, cut to 24973. A negative audio rate takes nothing away, hence
// 25165. One MB over 60 s gives 139.8, less than the audio alone, so the floor applies.
TEST(VideoBitrate, WorkedExamples) {
    expect_bitrates({
        {30.0, 10.0, 192, 24973},
        {30.0, 12.5, 192, 19940},
        {15.0, 8.0, 128, 15600},
        {30.0, 0.5, 192, 251466},
        {30.0, 10.0, -50, 25165},
        {1.0, 60.0, 192, 200},
        {-5.0, 10.0, 192, 200},
    });
}

TEST(VideoBitrate, ShortDurationsCountAsOneSecondAndTheFloorIs200) {
    // Zero, negative and half-second durations must match this value exactly: 251658.24 - 192 =
    // 251466.24, cut to 251466. Dividing by the real 0.5 s would give about twice the rate.
    const std::int64_t one_second = compute_video_bitrate_kbps_from_target_mb(30.0, 1.0, 192);
    EXPECT_EQ(one_second, 251466);
    expect_bitrates({
        {30.0, 0.0, 192, one_second},
        {30.0, 0.5, 192, one_second},
        {30.0, -10.0, 192, one_second},
        {30.0, 10.0, 0, 25165},  // negative audio (above) reads as none
        {0.0, 10.0, 192, 200},
        {0.001, 10.0, 0, 200},
        {30.0, 1e9, 192, 200},
        {30.0, 10.0, 25166, 200},  // audio takes the whole budget
        {30.0, 10.0, 25165, 200},  // 0.824 kb/s left, cut to 0
        // The cut is toward zero on the quotient after the subtraction: 199.824 -> 199.
        {30.0, 10.0, 24966, 200},
        {30.0, 10.0, 24965, 200},
        {30.0, 10.0, 24964, 201},
        {1.0, 1.0, 0, 8388},
    });
}

// The result saturates: too large a quotient gives int_max, while a NaN target or too small a
// quotient gives the floor. In the last row 1e300 MB still exceeds int_max after the largest audio
// rate is taken off.
TEST(VideoBitrate, OutOfRangeInputsStayDefined) {
    // These must neither wrap round nor hit the undefined float-to-int conversion.
    expect_bitrates({
        {1e300, 10.0, 192, int_max},
        {inf, 10.0, 192, int_max},
        {-1e300, 10.0, 192, 200},
        {-inf, 10.0, 192, 200},
        {nan, 10.0, 192, 200},
        {30.0, inf, 192, 200},
        {30.0, 10.0, int_max, 200},
        {30.0, 10.0, int_min, 25165},
        {1e300, 10.0, int_max, int_max},
    });
    // For a NaN or minus infinite duration only the lower bound is fixed; the exact rate is left
    // open.
    EXPECT_GE(compute_video_bitrate_kbps_from_target_mb(30.0, nan, 192), 200);
    EXPECT_GE(compute_video_bitrate_kbps_from_target_mb(30.0, -inf, 192), 200);
    EXPECT_GE(compute_video_bitrate_kbps_from_target_mb(nan, nan, int_min), 200);
}

// The bits are (video + audio) * 1000 * seconds: (24973 + 192) * 1000 * 10 = 251650000. A negative
// rate counts as 0 before the sum, so -100 with 192 gives 1920000 bits and not 920000.
TEST(SizeEstimate, WorkedExamplesAndNegativeShares) {
    struct Case {
        double duration_s;
        std::int64_t video_kbps;
        std::int64_t audio_kbps;
        double mb;
    };
    const Case cases[] = {
        {10.0, 24973, 192, 251650000.0 / 8 / 1024 / 1024},
        {10.0, 8200, 192, 83920000.0 / 8 / 1024 / 1024},
        {0.5, 251466, 192, 125829000.0 / 8 / 1024 / 1024},
        {10.0, -100, 192, 1920000.0 / 8 / 1024 / 1024},
        {10.0, 1000, -64, 10000000.0 / 8 / 1024 / 1024},
        {10.0, -1, -1, 0.0},
        {0.0, 24973, 192, 0.0},
        {-2.0, 1000, 0, -2000000.0 / 8 / 1024 / 1024},  // no lower bound on the duration
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(estimate_output_size_mb(c.duration_s, c.video_kbps, c.audio_kbps), c.mb)
            << c.duration_s << " s, " << c.video_kbps << " + " << c.audio_kbps << " kb/s";
    }
    EXPECT_NEAR(estimate_output_size_mb(10.0, 24973, 192), 29.99901771, 1e-8);
    EXPECT_NEAR(estimate_output_size_mb(10.0, 8200, 192), 10.00404357, 1e-8);
    EXPECT_NEAR(estimate_output_size_mb(0.5, 251466, 192), 14.99998569, 1e-8);
    EXPECT_NEAR(estimate_output_size_mb(10.0, -100, 192), 0.22888183, 1e-8);
}

// The bitrate is planned for at least one second, but the estimate uses the real length: 251466 +
// 192 kb/s for 0.5 s is 125829000 bits, half the target.
TEST(SizeEstimate, HalfSecondClipAtTheBitrateForThirtyMegabytesComesToFifteen) {
    const std::int64_t kbps = compute_video_bitrate_kbps_from_target_mb(30.0, 0.5, 192);
    EXPECT_NEAR(estimate_output_size_mb(0.5, kbps, 192), 15.0, 0.01);
}

TEST(SizeEstimate, HugeBitratesStayFinite) {
    // The whole-number sum and its product by 1000 must not overflow.
    for (const auto& [video, audio] :
         {std::pair{int_max, int_max}, std::pair{int_max, std::int64_t{0}},
          std::pair{std::int64_t{0}, int_max}, std::pair{int_min, int_min}}) {
        const double mb = estimate_output_size_mb(10.0, video, audio);
        EXPECT_TRUE(std::isfinite(mb)) << video << " + " << audio;
        EXPECT_GE(mb, 0.0);
    }
    // Rates whose bits per second still fit a whole number are counted, not held to a cap.
    const std::int64_t huge = 6'000'000'000'000'000;
    // (6e15 + 192) * 1000 is about 6e18, below the 64-bit limit of about 9.22e18, so the expected
    // value can form the product in whole numbers.
    EXPECT_DOUBLE_EQ(estimate_output_size_mb(2.0, huge, 192),
                     static_cast<double>((huge + 192) * 1000) * 2.0 / 8 / 1024 / 1024);
    EXPECT_DOUBLE_EQ(estimate_output_size_mb(1.0, int_max, int_max),
                     2.0 * static_cast<double>(int_max) * 1000.0 / 8 / 1024 / 1024);
    EXPECT_TRUE(std::isnan(estimate_output_size_mb(nan, 1000, 192)));
}

// The unit is chosen before rounding: 1048575 bytes are 1023.999 KB and print as 1024.0 KB, not
// 1.0 MB. PB is the last unit, so the largest value reads 8192.0 PB. Negative sizes take their
// unit by magnitude.
TEST(HumanSize, ByteCounts) {
    constexpr std::int64_t kib = 1024;
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0.0 B"},
        {5, "5.0 B"},
        {1023, "1023.0 B"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {1048576, "1.0 MB"},
        {31457280, "30.0 MB"},
        {1073741824, "1.0 GB"},
        {kib * kib * kib * kib * kib, "1.0 PB"},
        {1280, "1.2 KB"},  // 1.25: an exact half goes to the even tenth
        {1792, "1.8 KB"},  // 1.75
        {2304, "2.2 KB"},  // 2.25
        {1048575, "1024.0 KB"},
        {1023 * kib, "1023.0 KB"},
        {kib * kib * kib * kib, "1.0 TB"},
        {kib * kib * kib * kib * kib - 1, "1024.0 TB"},
        {-5, "-5.0 B"},
        {-1023, "-1023.0 B"},
        {-1024, "-1.0 KB"},
        {-2048, "-2.0 KB"},
        {-1048576, "-1.0 MB"},
        {int_max, "8192.0 PB"},
        {int_min, "-8192.0 PB"},
    };
    for (const auto& [n, text] : cases) EXPECT_EQ(human_size_bytes(n), text) << n;
}

// Two sizes side by side never read the same unless they are: an output just over its target
// must not be told "4.0 MB is over the target 4.0 MB".
TEST(HumanSizesApart, AddDecimalsOnlyUntilTheTwoDiffer) {
    constexpr std::int64_t kib = 1024;
    constexpr std::int64_t mib = kib * kib;
    struct Case {
        std::int64_t a, b;
        const char* a_text;
        const char* b_text;
    };
    // 4461 / 1048576 is 0.00425, so one and two decimals still read alike and the third gives
    // 4.004 against 4.000. One byte more needs six decimals at 4 MB and twelve at 1 TB. At 1 PB it
    // would need fifteen, and plain byte counts are expected instead. Equal sizes keep their
    // single decimal.
    const Case cases[] = {
        {31 * mib, 30 * mib, "31.0 MB", "30.0 MB"},
        {4 * mib + 4461, 4 * mib, "4.004 MB", "4.000 MB"},
        {4 * mib + 1, 4 * mib, "4.000001 MB", "4.000000 MB"},
        {15 * mib, 15 * mib, "15.0 MB", "15.0 MB"},
        {1025, 1024, "1.001 KB", "1.000 KB"},
        {5, 4, "5.0 B", "4.0 B"},
        {mib * mib + 1, mib * mib, "1.000000000001 TB", "1.000000000000 TB"},
        {kib * mib * mib + 1, kib * mib * mib, "1125899906842625 B", "1125899906842624 B"},
        {int_max, int_max - 1, "9223372036854775807 B", "9223372036854775806 B"},
        {int_min + 1, int_min, "-9223372036854775807 B", "-9223372036854775808 B"},
        {-1, 0, "-1.0 B", "0.0 B"},
    };
    for (const auto& [a, b, a_text, b_text] : cases) {
        const auto [a_out, b_out] = human_sizes_apart(a, b);
        EXPECT_EQ(a_out, a_text) << a << " " << b;
        EXPECT_EQ(b_out, b_text) << a << " " << b;
    }
}

// A size beyond the 64-bit range is the largest whole number, never a negative one.
TEST(ByteCount, TakesEverySizeTheFileSystemGives) {
    EXPECT_EQ(byte_count(0), 0);
    EXPECT_EQ(byte_count(5000000), 5000000);
    EXPECT_EQ(byte_count(static_cast<std::uintmax_t>(std::numeric_limits<std::int64_t>::max())),
              std::numeric_limits<std::int64_t>::max());
    // A plain cast of this value would give -1.
    EXPECT_EQ(byte_count(std::numeric_limits<std::uintmax_t>::max()),
              std::numeric_limits<std::int64_t>::max());
}

}  // namespace
}  // namespace tarvo
