#include "encode/size_model.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "encode/output_shares.h"

namespace tarvo {
namespace {

constexpr std::int64_t mib = 1024 * 1024;

struct ModelCase {
    const char* name;
    std::vector<SizeObservation> seen;  // oldest first
    std::int64_t target;
    std::optional<std::int64_t> expected;
};
void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.name; }

class ModelledKbps : public testing::TestWithParam<ModelCase> {};

TEST_P(ModelledKbps, AimsJustUnderTheTarget) {
    const ModelCase& c = GetParam();
    const std::optional<std::int64_t> next = modelled_video_kbps(c.seen, c.target);
    EXPECT_EQ(next, c.expected);

    // The model reproduces the latest run, and its answer is predicted to fit.
    const SizeObservation& latest = c.seen.back();
    const auto at_latest = predicted_output_bytes(c.seen, static_cast<double>(latest.video_kbps));
    ASSERT_TRUE(at_latest);
    EXPECT_NEAR(*at_latest, static_cast<double>(latest.total_bytes()), 1.0);
    if (next && latest.total_bytes() > c.target) {
        EXPECT_LT(*next, latest.video_kbps);
        EXPECT_LE(*predicted_output_bytes(c.seen, static_cast<double>(*next)),
                  0.97 * static_cast<double>(c.target));
        // One kb/s more would no longer meet the aim.
        EXPECT_GT(*predicted_output_bytes(c.seen, static_cast<double>(*next + 1)),
                  0.97 * static_cast<double>(c.target));
    }
}

// Sizes of the soft-alpha and noise-alpha clips of bench_fit_fidelity (6 s, 1280x720).
const SizeObservation soft_at_20779{20779, 9832802, 10106651, 163771, 6.0};
const SizeObservation noise_at_41751{41751, 9845518, 37857286, 163852, 6.0};
const SizeObservation noise_at_20779{20779, 9832802, 27612815, 163750, 6.0};
// A detailed alpha that moves (bench_fit_model's ladder): 1.15 times its budget, and still
// held to it by rate control.
const SizeObservation detail_at_10000{10000, 7558756, 8529797, 163789, 5.94};
// A 5 s alert at 1920x1080 and 60 fps from ProRes 4444 at the window's speed 1: the colour
// held to its budget, the alpha at 40 % of it. At 1760 kb/s the alpha came to 584924 bytes.
const SizeObservation alert_at_3163{3163, 1980453, 792659, 141528, 5.0};
// Colour held to its budget (1000 kb/s over 1 s is 125000 bytes), alpha far over its budget.
const SizeObservation still_alpha_at_1000{1000, 125000, 200000, 10000, 1.0};
const SizeObservation still_alpha_at_800{800, 100000, 200000, 10000, 1.0};

INSTANTIATE_TEST_SUITE_P(
    Observations, ModelledKbps,
    testing::Values(
        // Colour at its budget: 1000 * (0.97 * 120000 - 20000) / 150000 = 642.7.
        ModelCase{"clip_without_alpha", {{1000, 150000, 0, 20000, 1.2}}, 120000, 642},
        // Alpha that stayed at 200000 between the runs is left as it is and the colour
        // takes the whole cut: 800 * (0.97 * 250000 - 210000) / 100000 = 260.
        ModelCase{
            "alpha_that_does_not_move", {still_alpha_at_1000, still_alpha_at_800}, 250000, 260},
        ModelCase{"first_run_already_under_the_target",
                  {{1000, 100000, 50000, 10000, 1.0}},
                  170000,
                  1000},
        ModelCase{
            "first_run_exactly_at_the_target", {{1000, 100000, 50000, 10000, 1.0}}, 160000, 1000},
        ModelCase{"alpha_alone_over_the_target",
                  {still_alpha_at_1000, still_alpha_at_800},
                  150000,
                  std::nullopt},
        ModelCase{"audio_alone_over_the_target",
                  {{1000, 100000, 50000, 200000, 1.0}},
                  150000,
                  std::nullopt},
        // Both shares far under their budget of 15.6 MB: nothing shrinks until the budget
        // falls below them, then each fills it: (0.97 * 15 MiB - 163771) / 1500 = 10062.
        ModelCase{"shares_under_their_budget", {soft_at_20779}, 15 * mib, 10062},
        // Beside a colour held to its budget the alpha under its own (792659 of 1976875
        // bytes, 40.1 %) shrinks as the bitrate to the power 0.85 * 0.401 = 0.341:
        // 1980453 * b / 3163 + 792659 * (b / 3163)^0.341 + 141528 meets 97 % of 2 MiB at
        // b = 1949 (taken as flat it was 1760, and the file 0.87 x 2 MiB).
        ModelCase{"alpha_under_its_budget_beside_a_held_colour", {alert_at_3163}, 2 * mib, 1949},
        // Beside a colour under its budget (the soft clip above) it stays put: the same
        // alpha with a colour of 60 % of its budget.
        ModelCase{"alpha_under_its_budget_beside_a_colour_under_its_own",
                  {{3163, 1186125, 792659, 141528, 5.0}},
                  2 * mib,
                  1760},
        // The colour at 9.8 MB follows its budget once that is smaller, the alpha over its
        // budget as the bitrate to the power 0.75: at 5865 kb/s 750 * 5865 + 27612815 *
        // (5865 / 20779)^0.75 + 163750 is 97 % of 15 MiB.
        ModelCase{"alpha_over_its_budget_first_run", {noise_at_20779}, 15 * mib, 5865},
        // Both shares follow the bitrate: 10000 * (0.97 * 8 MiB - 163789) / 16088553 = 4955.
        ModelCase{"alpha_just_over_its_budget", {detail_at_10000}, 8 * mib, 4955},
        // Between 41751 and 20779 kb/s the alpha grew as the power 0.452.
        ModelCase{
            "alpha_over_its_budget_second_run", {noise_at_41751, noise_at_20779}, 15 * mib, 3554},
        // Without a length every share follows the bitrate: 1000 * 87000 / 150000.
        ModelCase{"length_unknown", {{1000, 100000, 50000, 10000, 0.0}}, 100000, 580},
        ModelCase{"already_at_one_kbps", {{1, 100000, 50000, 10000, 1.0}}, 100000, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ModelledKbpsEdges, NothingToGoOn) {
    EXPECT_EQ(modelled_video_kbps({}, 1000), std::nullopt);
    EXPECT_EQ(predicted_output_bytes({}, 1000.0), std::nullopt);
}

TEST(ModelledKbpsEdges, FloorOfOneWhenOnlyTheLowestBitrateComesClose) {
    // At 1 kb/s the file is predicted at 98 % of the target: over the aim, under the target.
    const std::vector<SizeObservation> seen{{1000, 10000, 0, 98000, 0.0}};
    EXPECT_EQ(modelled_video_kbps(seen, 100000), 1);
}

TEST(ModelledKbpsEdges, LargestBitratesStayInRange) {
    const std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    const std::vector<SizeObservation> seen{{largest, 4000000, 4000000, 0, 0.0}};
    const std::optional<std::int64_t> next = modelled_video_kbps(seen, 4000000);
    ASSERT_TRUE(next);
    EXPECT_GT(*next, largest / 3);
    EXPECT_LT(*next, largest / 2);
}

struct ListingCase {
    const char* name;
    std::vector<const char*> lines;
    std::optional<VideoShares> expected;
};
void PrintTo(const ListingCase& c, std::ostream* os) { *os << c.name; }

class SharesListing : public testing::TestWithParam<ListingCase> {};

TEST_P(SharesListing, AddsUpColourAlphaAndLength) {
    const ListingCase& c = GetParam();
    VideoSharesReader reader;
    for (const char* line : c.lines) reader.read_line(line);
    const std::optional<VideoShares> shares = reader.result();
    ASSERT_EQ(shares.has_value(), c.expected.has_value());
    if (!shares) return;
    EXPECT_EQ(shares->colour_bytes, c.expected->colour_bytes);
    EXPECT_EQ(shares->alpha_bytes, c.expected->alpha_bytes);
    EXPECT_DOUBLE_EQ(shares->seconds, c.expected->seconds);
}

const char* const header[] = {"#software: Lavf59.27.100", "#tb 0: 1/1000",
                              "#media_type 0: video",     "#codec_id 0: vp9",
                              "#dimensions 0: 320x180",   "#sar 0: 1/1"};

std::vector<const char*> with_header(std::vector<const char*> packets) {
    std::vector<const char*> lines(std::begin(header), std::end(header));
    lines.insert(lines.end(), packets.begin(), packets.end());
    return lines;
}

INSTANTIATE_TEST_SUITE_P(
    Listings, SharesListing,
    testing::Values(
        // ffmpeg 5.1: the side datum's size alone, 8 of its bytes the block number.
        ListingCase{"alpha_with_every_packet",
                    with_header({"0,         14,         14,       50,     6191, 0x378e2b11, "
                                 "S=1,      440",
                                 "0,         64,         64,       50,     1742, 0xf4d1641d, "
                                 "F=0x0, S=1,      117"}),
                    VideoShares{7933, 432 + 109, 0.1}},
        // Newer versions follow each side datum's size with its checksum.
        ListingCase{"side_data_with_checksums",
                    with_header({"0,          0,          0,       40,     1000, 0x00000001, "
                                 "S=1,      108, 0x1234abcd",
                                 "0,         40,         40,       40,     2000, 0x00000002, "
                                 "F=0x0, S=1,      208, 0x00ff00ff"}),
                    VideoShares{3000, 300, 0.08}},
        ListingCase{"no_alpha",
                    with_header({"0,          0,          0,     1001,     5000, 0x00000001",
                                 "0,       1001,       1001,     1001,     3000, 0x00000002, "
                                 "F=0x0"}),
                    VideoShares{8000, 0, 2.002}},
        ListingCase{"other_time_base",
                    {"#tb 0: 1/30", "0,          0,          0,        1,      100, 0x1",
                     "0,          1,          1,        1,      100, 0x2"},
                    VideoShares{200, 0, 2.0 / 30.0}},
        ListingCase{"no_time_base",
                    {"0,          0,          0,       50,      100, 0x1, S=1,       18"},
                    VideoShares{100, 10, 0.0}},
        ListingCase{"header_only", with_header({}), std::nullopt},
        ListingCase{"nothing", {}, std::nullopt},
        ListingCase{"packet_line_cut_short", with_header({"0,         14,         14,       50"}),
                    std::nullopt},
        ListingCase{"size_not_a_number",
                    with_header({"0,         14,         14,       50,     abc, 0x378e2b11"}),
                    std::nullopt},
        ListingCase{"side_data_count_without_sizes",
                    with_header({"0,  14,  14,  50,  6191, 0x378e2b11, S=1, oops"}), std::nullopt},
        ListingCase{"broken_time_base", {"#tb 0: 1/0", "0, 0, 0, 1, 100, 0x1"}, std::nullopt},
        ListingCase{
            "sizes_too_large_to_add_up",
            with_header({"0, 0, 0, 1, 1099511627776, 0x1", "0, 1, 1, 1, 1099511627776, 0x2"}),
            std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvo
