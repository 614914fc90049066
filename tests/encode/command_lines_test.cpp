/*
 * Fixes the exact ffmpeg argument lists built from encode settings, and the names of the
 * statistics files that two-pass encoding leaves in the temp folder. Each table row starts from
 * example() or two_pass_example(), changes a few fields through with(), and is compared argument
 * by argument, so order counts as much as content. The expected lists are written in POSIX form
 * and go through test::native_form before the comparison. The later tests cover the log prefix,
 * from its making and shortening to its recognition by name, and the choice of decoder for the
 * input.
 */
#include "encode/command_lines.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/path_text.h"
#include "core/platform.h"
#include "test_support.h"

namespace tarvo {
namespace {

using Args = std::vector<std::string>;

// The expected lists are written as one text, the arguments apart by `sep`.
Args split(std::string_view text, char sep = ' ') {
    Args args;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(sep, start);
        // For the last piece `end` is npos and the length far too large, but substr stops at the
        // end of the text. Two separators in a row give an empty argument, so the expected texts
        // must have single blanks between arguments.
        args.emplace_back(text.substr(start, end - start));
        // Tested after the piece is stored, so the last one is kept. Going on would set `start` to
        // npos + 1, which is 0, and begin the text again.
        if (end == std::string_view::npos) return args;
        start = end + 1;
    }
}

constexpr std::int64_t seconds = 1700000000;
const std::filesystem::path temp_dir = "/tmp/work_dir";
// Written out by hand from `seconds`, `temp_dir` and the stem of example()'s input; a change to
// one of these must be made here too.
const std::string prefix = "/tmp/work_dir/tarvo_pass_1700000000_alert";

EncodeSettings example() {
    return EncodeSettings{.input_path = "/clips/alert.mov",
                          .output_path = "/clips/output.webm",
                          .video_kbps = 8200,
                          .audio_kbps = 192,
                          .keep_resolution = true,
                          .resolution_override = std::nullopt,
                          .two_pass = false,
                          .speed = 1,
                          .row_mt = true};
}

// Takes the settings by value, so `change` works on a copy and the rows of a table stay
// independent of each other.
EncodeSettings with(EncodeSettings s, auto change) {
    change(s);
    return s;
}

// The name becomes part of the test's name, so it must be unique within the suite and hold only
// letters, digits and underscores. An empty decoder leaves the choice to ffmpeg.
struct OnePassCase {
    const char* name;
    EncodeSettings settings;
    std::optional<std::string> decoder;
    Args expected;
};
// GoogleTest finds this by argument lookup; without it a failing case would be shown as a dump of
// the struct's bytes.
void PrintTo(const OnePassCase& c, std::ostream* os) { *os << c.name; }

class OnePassLists : public testing::TestWithParam<OnePassCase> {};

TEST_P(OnePassLists, AreExact) {
    const OnePassCase& c = GetParam();
    const CommandLines lines = build_command_lines(c.settings, seconds, temp_dir, c.decoder);
    EXPECT_EQ(lines.one_pass, test::native_form(c.expected));
    // The lists of the other mode stay empty, yet the log prefix is filled in for one pass as
    // well.
    EXPECT_TRUE(lines.pass1.empty());
    EXPECT_TRUE(lines.pass2.empty());
    EXPECT_EQ(lines.log_prefix,
              temp_dir / ("tarvo_pass_1700000000_" + utf8_of(c.settings.input_path.stem())));
}

INSTANTIATE_TEST_SUITE_P(
    Settings, OnePassLists,
    testing::Values(
        OnePassCase{"worked_example", example(), std::nullopt,
                    split("ffmpeg -y -i /clips/alert.mov -c:v libvpx-vp9 -b:v 8200k -pix_fmt "
                          "yuva420p -auto-alt-ref 0 -speed 1 -row-mt 1 -c:a libopus -b:a 192k "
                          "-metadata:s:v:0 alpha_mode=1 /clips/output.webm")},
        OnePassCase{"keep_wins_over_override",
                    with(example(),
                         [](auto& s) {
                             // keep_resolution is still true from example(), so this size must not
                             // produce a -vf argument.
                             s.resolution_override = FrameSize{640, 360};
                         }),
                    std::nullopt,
                    split("ffmpeg -y -i /clips/alert.mov -c:v libvpx-vp9 -b:v 8200k -pix_fmt "
                          "yuva420p -auto-alt-ref 0 -speed 1 -row-mt 1 -c:a libopus -b:a 192k "
                          "-metadata:s:v:0 alpha_mode=1 /clips/output.webm")},
        OnePassCase{"no_keep_without_override",
                    with(example(), [](auto& s) { s.keep_resolution = false; }), std::nullopt,
                    split("ffmpeg -y -i /clips/alert.mov -c:v libvpx-vp9 -b:v 8200k -pix_fmt "
                          "yuva420p -auto-alt-ref 0 -speed 1 -row-mt 1 -c:a libopus -b:a 192k "
                          "-metadata:s:v:0 alpha_mode=1 /clips/output.webm")},
        OnePassCase{"scale",
                    with(example(),
                         [](auto& s) {
                             s.keep_resolution = false;
                             // The override takes effect only together with keep_resolution turned
                             // off in the line above.
                             s.resolution_override = FrameSize{1920, 1080};
                         }),
                    std::nullopt,
                    split("ffmpeg -y -i /clips/alert.mov -vf scale=1920:1080 -c:v libvpx-vp9 "
                          "-b:v 8200k -pix_fmt yuva420p -auto-alt-ref 0 -speed 1 -row-mt 1 -c:a "
                          "libopus -b:a 192k -metadata:s:v:0 alpha_mode=1 /clips/output.webm")},
        OnePassCase{"audio_zero", with(example(), [](auto& s) { s.audio_kbps = 0; }), std::nullopt,
                    split("ffmpeg -y -i /clips/alert.mov -c:v libvpx-vp9 -b:v 8200k -pix_fmt "
                          "yuva420p -auto-alt-ref 0 -speed 1 -row-mt 1 -an -metadata:s:v:0 "
                          "alpha_mode=1 /clips/output.webm")},
        OnePassCase{"row_mt_off_speed_zero_video_zero",
                    with(example(),
                         [](auto& s) {
                             // Turning this off removes the -row-mt pair altogether instead of
                             // writing a 0. Zero for the speed or the video rate is still an
                             // ordinary value and is written out.
                             s.row_mt = false;
                             s.speed = 0;
                             s.video_kbps = 0;
                         }),
                    std::nullopt,
                    split("ffmpeg -y -i /clips/alert.mov -c:v libvpx-vp9 -b:v 0k -pix_fmt "
                          "yuva420p -auto-alt-ref 0 -speed 0 -c:a libopus -b:a 192k "
                          "-metadata:s:v:0 alpha_mode=1 /clips/output.webm")},
        OnePassCase{"negative_speed_and_extreme_bitrates",
                    with(example(),
                         [](auto& s) {
                             // Numbers go into the list as given, with no clamping: the largest
                             // video rate simply gets its "k". A negative audio rate acts like 0
                             // and yields -an, even at INT64_MIN.
                             s.speed = -3;
                             s.video_kbps = INT64_MAX;
                             s.audio_kbps = INT64_MIN;
                         }),
                    std::nullopt,
                    split("ffmpeg -y -i /clips/alert.mov -c:v libvpx-vp9 -b:v "
                          "9223372036854775807k -pix_fmt yuva420p -auto-alt-ref 0 -speed -3 "
                          "-row-mt 1 -an -metadata:s:v:0 alpha_mode=1 /clips/output.webm")},
        OnePassCase{"blanks_quotes_and_colons_stay_one_argument",
                    with(example(),
                         [](auto& s) {
                             // No quoting is added, because each path is one element of the list.
                             // The expected text is split at '|' here, since blanks would cut
                             // these paths apart.
                             s.input_path = "/my clips/it's \"a\":b.mov";
                             s.output_path = "/out dir/x y.webm";
                         }),
                    std::nullopt,
                    split("ffmpeg|-y|-i|/my clips/it's \"a\":b.mov|-c:v|libvpx-vp9|-b:v|8200k|"
                          "-pix_fmt|yuva420p|-auto-alt-ref|0|-speed|1|-row-mt|1|-c:a|libopus|"
                          "-b:a|192k|-metadata:s:v:0|alpha_mode=1|/out dir/x y.webm",
                          '|')},
        OnePassCase{"paths_that_read_as_options_or_protocols",
                    with(example(),
                         [](auto& s) {
                             // ffmpeg would take the leading "-" for an option and "rtmp:" for a
                             // protocol. The "./" in front makes both plain relative paths, for
                             // the output as well as the input.
                             s.input_path = "-x.mov";
                             s.output_path = "rtmp:out.webm";
                         }),
                    std::nullopt,
                    split("ffmpeg -y -i ./-x.mov -c:v libvpx-vp9 -b:v 8200k -pix_fmt "
                          "yuva420p -auto-alt-ref 0 -speed 1 -row-mt 1 -c:a libopus -b:a 192k "
                          "-metadata:s:v:0 alpha_mode=1 ./rtmp:out.webm")},
        OnePassCase{"alpha_decoder_goes_before_the_input", example(), "libvpx-vp9",
                    split("ffmpeg -y -c:v libvpx-vp9 -i /clips/alert.mov -c:v libvpx-vp9 -b:v "
                          "8200k -pix_fmt yuva420p -auto-alt-ref 0 -speed 1 -row-mt 1 -c:a "
                          "libopus -b:a 192k -metadata:s:v:0 alpha_mode=1 /clips/output.webm")}),
    [](const auto& info) { return std::string(info.param.name); });

struct TwoPassCase {
    const char* name;
    EncodeSettings settings;
    std::optional<std::string> decoder;
    Args pass1;
    Args pass2;
};
void PrintTo(const TwoPassCase& c, std::ostream* os) { *os << c.name; }

class TwoPassLists : public testing::TestWithParam<TwoPassCase> {};

TEST_P(TwoPassLists, AreExact) {
    const TwoPassCase& c = GetParam();
    const CommandLines lines = build_command_lines(c.settings, seconds, temp_dir, c.decoder);
    // In two-pass mode the one-pass list stays empty, the reverse of the case above.
    EXPECT_TRUE(lines.one_pass.empty());
    EXPECT_EQ(lines.pass1, test::native_form(c.pass1));
    EXPECT_EQ(lines.pass2, test::native_form(c.pass2));
    EXPECT_EQ(lines.log_prefix, std::filesystem::path(prefix));
}

// Both fields are needed for the scale filter: the override alone would lose to the
// keep_resolution set in example().
EncodeSettings two_pass_example() {
    return with(example(), [](auto& s) {
        s.two_pass = true;
        s.keep_resolution = false;
        s.resolution_override = FrameSize{1280, 720};
    });
}

// Both passes share the input, scaling and video options, since the second relies on statistics
// gathered by the first. Pass 1 drops the audio and sends its output to the null device, leaving
// just the statistics. Audio options, the alpha tag and the real output path appear in pass 2
// alone.
INSTANTIATE_TEST_SUITE_P(
    Settings, TwoPassLists,
    testing::Values(
        TwoPassCase{"worked_example", two_pass_example(), std::nullopt,
                    split("ffmpeg -y -i /clips/alert.mov -vf scale=1280:720 -c:v libvpx-vp9 -b:v "
                          "8200k -pix_fmt yuva420p -auto-alt-ref 0 -speed 1 -row-mt 1 -pass 1 "
                          "-passlogfile " +
                          prefix + " -an -f null /dev/null"),
                    split("ffmpeg -y -i /clips/alert.mov -vf scale=1280:720 -c:v libvpx-vp9 -b:v "
                          "8200k -pix_fmt yuva420p -auto-alt-ref 0 -speed 1 -row-mt 1 -pass 2 "
                          "-passlogfile " +
                          prefix +
                          " -c:a libopus -b:a 192k -metadata:s:v:0 alpha_mode=1 "
                          "/clips/output.webm")},
        TwoPassCase{"negative_audio_row_mt_off_kept_size",
                    with(two_pass_example(),
                         [](auto& s) {
                             // Pass 1 has -an in any case; the negative rate shows in pass 2,
                             // where -an takes the place of the libopus options.
                             s.audio_kbps = -1;
                             s.row_mt = false;
                             // The 1280x720 override is still set and must again give way.
                             s.keep_resolution = true;
                         }),
                    std::nullopt,
                    split("ffmpeg -y -i /clips/alert.mov -c:v libvpx-vp9 -b:v 8200k -pix_fmt "
                          "yuva420p -auto-alt-ref 0 -speed 1 -pass 1 -passlogfile " +
                          prefix + " -an -f null /dev/null"),
                    split("ffmpeg -y -i /clips/alert.mov -c:v libvpx-vp9 -b:v 8200k -pix_fmt "
                          "yuva420p -auto-alt-ref 0 -speed 1 -pass 2 -passlogfile " +
                          prefix + " -an -metadata:s:v:0 alpha_mode=1 /clips/output.webm")},
        TwoPassCase{"alpha_decoder_in_both_passes",
                    with(two_pass_example(), [](auto& s) { s.keep_resolution = true; }), "libvpx",
                    split("ffmpeg -y -c:v libvpx -i /clips/alert.mov -c:v libvpx-vp9 -b:v 8200k "
                          "-pix_fmt yuva420p -auto-alt-ref 0 -speed 1 -row-mt 1 -pass 1 "
                          "-passlogfile " +
                          prefix + " -an -f null /dev/null"),
                    split("ffmpeg -y -c:v libvpx -i /clips/alert.mov -c:v libvpx-vp9 -b:v 8200k "
                          "-pix_fmt yuva420p -auto-alt-ref 0 -speed 1 -row-mt 1 -pass 2 "
                          "-passlogfile " +
                          prefix +
                          " -c:a libopus -b:a 192k -metadata:s:v:0 alpha_mode=1 "
                          "/clips/output.webm")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PassLogPrefix, IsTheTempDirJoinedWithSecondsAndStem) {
    const struct {
        std::filesystem::path input;
        std::string name;
    } cases[] = {
        {"/clips/my.alert.mov", "tarvo_pass_1700000000_my.alert"},
        {"/clips/noext", "tarvo_pass_1700000000_noext"},
        {"/clips/a[1]*?.mov", "tarvo_pass_1700000000_a[1]*?"},
        {"-x.mov", "tarvo_pass_1700000000_-x"},
        // Up to 240 bytes the name is whole; beyond, the stem is cut, never inside a character.
        {"/clips/" + std::string(218, 'x') + ".mov",
         "tarvo_pass_1700000000_" + std::string(218, 'x')},
        {"/clips/" + std::string(250, 'x') + ".mov",
         "tarvo_pass_1700000000_" + std::string(218, 'x')},
        {path_from_utf8("/clips/" + test::repeated("\u6f22", 80) + ".mov"),
         "tarvo_pass_1700000000_" + test::repeated("\u6f22", 72)},
    };
    for (const auto& c : cases) {
        const std::filesystem::path p = pass_log_prefix("/tmp", seconds, c.input);
        EXPECT_EQ(p.parent_path(), "/tmp") << c.input;
        EXPECT_EQ(utf8_of(p.filename()), c.name) << c.input;
    }
}

#ifdef _WIN32
TEST(PassLogPrefix, OnWindowsTheStatisticsFileStaysUnderMaxPath) {
    // This folder is 134 units long, 135 with the separator. A 10-letter stem gives 135 + 22 + 10
    // + 6 for "-0.log" = 173 and fits. With 150 letters the sum is 313, although the name itself
    // is below 240 bytes, so the cut must also take the folder's length into account.
    const std::filesystem::path temp = "C:\\Users\\" + std::string(120, 'u') + "\\Temp";
    for (const std::size_t stem : {10u, 150u, 250u}) {
        const std::filesystem::path prefix =
            pass_log_prefix(temp, seconds, "C:\\clips\\" + std::string(stem, 's') + ".mov");
        // MAX_PATH is 260 including the closing null, so the path itself may have at most 259
        // units.
        EXPECT_LT(statistics_file(prefix).native().size(), 260u) << stem;
        EXPECT_TRUE(is_statistics_file_name(utf8_of(statistics_file(prefix).filename()))) << stem;
        EXPECT_EQ(prefix.parent_path(), temp);
    }
}
#endif

// The statistics files of every prefix are told by their names alone, since what a killed
// conversion left is removed by that test: nothing else may pass it.
TEST(PassLogPrefix, ItsStatisticsFilesAreKnownByTheirNameAndNothingElseIs) {
    // The empty string makes the path "/c/.mov", whose stem is ".mov", because a leading dot
    // starts no extension. The stems with digits and dashes look much like the parts of the name
    // around them and must not confuse the test.
    for (const std::string& stem : std::vector<std::string>{
             "my.alert", "", "a-1_2", "-x", "2024_07_01-3", "clip: one 'alert'",
             std::string(250, 'x'), test::repeated("\u6f22", 80)}) {
        const std::filesystem::path file = statistics_file(
            pass_log_prefix("/tmp", seconds, path_from_utf8("/c/" + stem + ".mov")));
        EXPECT_EQ(file.parent_path(), "/tmp");
        const std::string name = utf8_of(file.filename());
        EXPECT_TRUE(name.ends_with("-0.log")) << name;
        EXPECT_TRUE(is_statistics_file_name(name)) << name;
    }
    // The number before ".log" may have several digits, the seconds may be a single one, and the
    // stem may be empty.
    for (const char* name : {"tarvo_pass_1700000000_clip-12.log", "tarvo_pass_1_-0.log"}) {
        EXPECT_TRUE(is_statistics_file_name(name)) << name;
    }
    // Each name breaks one part of the pattern or more: digits alone for the seconds, an
    // underscore after them, then a dash and digits right before a final ".log". Upper case is
    // refused on every system, and so is text in front of the name.
    for (const char* name :
         {"tarvo_pass_1700000000_clip-0.log.mbtree",  // ffmpeg makes none for VP9
          "tarvo_pass_1700000000_clip-0.txt", "tarvo_pass_1700000000_clip.log",
          "tarvo_pass_1700000000_clip-.log", "tarvo_pass_1700000000_clip-0a.log",
          "tarvo_pass__clip-0.log", "tarvo_pass_17x_clip-0.log", "tarvo_pass_17-0.log",
          "tarvo_pass_17_.log", "tarvo_pass_.log", "tarvo_pass_-1_clip-0.log",
          "TARVO_PASS_17_clip-0.log", "x_tarvo_pass_17_clip-0.log", "tarvo_pass_notes.log",
          ".tarvo-partial-0123abcd.webm", ""}) {
        EXPECT_FALSE(is_statistics_file_name(name)) << name;
    }
}

TEST(PassLogPrefix, BothPassesCarryTheOnePrefixGivenToTheCleanUp) {
    EncodeSettings s = two_pass_example();
    s.input_path = "/clips/my.alert.mov";
    // A time before 1970 is written with its minus sign and needs no special handling.
    const CommandLines lines = build_command_lines(s, -1, "/t", std::nullopt);
    const std::string expected = test::native_separators("/t/tarvo_pass_-1_my.alert");
    EXPECT_EQ(lines.log_prefix, std::filesystem::path("/t/tarvo_pass_-1_my.alert"));
    // Index 21 follows "-passlogfile" at 20. It holds only for these settings, with scaling and
    // row-mt on and no input decoder; an option added before it moves the position.
    EXPECT_EQ(lines.pass1[21], expected);
    EXPECT_EQ(lines.pass2[21], expected);
}

// ffmpeg's own VP8 and VP9 decoders ignore the separate alpha layer, so marked clips need the
// libvpx ones. An empty result means no decoder is forced. ProRes is among those, since its pixel
// format already carries the alpha, and so is h264, where the tag counts for nothing.
TEST(AlphaInputDecoder, OnlyForVp8AndVp9MarkedWithAlpha) {
    const struct {
        VideoStreamInfo info;
        std::optional<std::string> decoder;
    } cases[] = {
        {{"vp9", "yuv420p", "1"}, "libvpx-vp9"},        {{"vp8", "yuv420p", "1"}, "libvpx"},
        {{"vp9", "yuv420p", "0"}, std::nullopt},        {{"vp9", "yuv420p", ""}, std::nullopt},
        {{"vp8", "yuv420p", ""}, std::nullopt},         {{"h264", "yuv420p", "1"}, std::nullopt},
        {{"prores", "yuva444p10le", ""}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(alpha_input_decoder(c.info), c.decoder) << c.info.codec_name << c.info.alpha_mode;
    }
}

}  // namespace
}  // namespace tarvo
