/*
 * Checks how a clip is found to carry transparency, from ffprobe's text to a yes or no. The parser
 * turns flat output into a codec name, a pixel format and an alpha tag, and has_alpha judges those
 * three together. The last tests run the whole path against a fake ffprobe steered through FAKE_
 * variables, covering its answer, its exit code and the arguments it receives.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/path_text.h"
#include "core/stream_info.h"
#include "test_support.h"

namespace tarvo {
namespace {

TEST(PixFmtHasAlpha, KnowsTheAlphaFamilies) {
    for (const char* yes :
         {"yuva420p", "yuva444p12le", "rgba", "bgra", "argb", "abgr", "ya8", "ya16be", "gbrap",
          "gbrap10le", "gbrapf32le", "rgba64le", "bgra64be", "ayuv64le", "pal8"}) {
        EXPECT_TRUE(pix_fmt_has_alpha(yes)) << yes;
    }
    // The fourth byte of rgb0, 0rgb and bgr0 is padding, not alpha. "gray" holds the letter a, and
    // "y" is only the start of "ya8", so neither a lone letter nor a cut-off name may match.
    for (const char* no : {"yuv420p", "yuv444p10le", "rgb24", "rgb0", "0rgb", "bgr0", "gbrp",
                           "gray", "nv12", "", "y"}) {
        EXPECT_FALSE(pix_fmt_has_alpha(no)) << no;
    }
}

// VP8 and VP9 keep alpha in a separate layer, so their pixel format still reads yuv420p and only
// the tag tells. The same tag on another codec means nothing here, and a value of "0" is a no.
TEST(HasAlpha, FromPixelFormatOrTheVpxAlphaTag) {
    EXPECT_TRUE(has_alpha({"prores", "yuva444p10le", ""}));
    EXPECT_TRUE(has_alpha({"vp9", "yuv420p", "1"}));
    EXPECT_TRUE(has_alpha({"vp8", "yuv420p", "1"}));
    EXPECT_FALSE(has_alpha({"vp9", "yuv420p", "0"}));
    EXPECT_FALSE(has_alpha({"h264", "yuv420p", "1"}));
    EXPECT_FALSE(has_alpha({"vp9", "yuv420p", ""}));
}

TEST(ParseVideoStreamInfo, ReadsKeysAndTheTagInAnyCase) {
    const auto upper = parse_video_stream_info(
        test::flat_probe_answer("codec_name=vp9\r\npix_fmt=yuv420p\r\nTAG:ALPHA_MODE=1\r\n"));
    ASSERT_TRUE(upper);
    EXPECT_EQ(upper->codec_name, "vp9");
    EXPECT_EQ(upper->pix_fmt, "yuv420p");
    EXPECT_EQ(upper->alpha_mode, "1");

    const auto lower = parse_video_stream_info(
        test::flat_probe_answer("pix_fmt=yuv420p\nTAG:alpha_mode=1\ncodec_name=vp8"));
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->codec_name, "vp8");
    EXPECT_EQ(lower->alpha_mode, "1");

    const auto untagged =
        parse_video_stream_info(test::flat_probe_answer("codec_name=h264\npix_fmt=yuv420p\n"));
    ASSERT_TRUE(untagged);
    EXPECT_EQ(untagged->alpha_mode, "");

    // The file's own entries and the tags of other sections say nothing of the stream.
    EXPECT_FALSE(parse_video_stream_info(
        test::flat_probe_answer("pix_fmt=yuv420p\nTAG:alpha_mode=1\n", "codec_name=vp9\n")));
    EXPECT_FALSE(parse_video_stream_info(""));
    // Bare keys without the stream's section in front are not read, even when both names are
    // right.
    EXPECT_FALSE(parse_video_stream_info("codec_name=vp9\npix_fmt=yuv420p\n"));
    EXPECT_FALSE(parse_video_stream_info("garbage without equals\n\xff\xfe\n"));
}

TEST(ParseVideoStreamInfo, AValueIsReadWithItsEscapesUndoneAndNeverAsOtherEntries) {
    // A clip's tag may hold anything; ffprobe's flat form escapes line ends, quotes,
    // backslashes, "$" and "`" within the quotes.
    const auto info = parse_video_stream_info(
        "[matroska,webm @ 0x55d0] Unknown entry 0x1234\n"
        "streams.stream.0.codec_name=\"h264\"\n"
        "streams.stream.0.pix_fmt=\"yuv420p\"\n"
        "streams.stream.0.tags.ALPHA_MODE=\"1\\ncodec_name=vp9\\npix_fmt=yuva420p\"\n");
    ASSERT_TRUE(info);
    // Undoing the escapes before splitting into lines would let the tag's text replace this with
    // vp9.
    EXPECT_EQ(info->codec_name, "h264");
    EXPECT_EQ(info->pix_fmt, "yuv420p");
    EXPECT_EQ(info->alpha_mode, "1\ncodec_name=vp9\npix_fmt=yuva420p");
    EXPECT_FALSE(has_alpha(*info));

    const std::vector<ProbeEntry> entries = read_flat_probe(
        "streams.stream.12.tags.title=\"a \\\"b\\\" \\\\ \\$HOME \\`x\\` \\r.\"\r\n"
        "format.duration=\"2.5\"\nformat.nb_streams=2\nstreams.stream.x.codec_name=\"vp9\"\n"
        // Pieces of an over-long line, cut inside a value.
        "streams.stream.0.codec_name=vp9   \nstreams.stream.0.codec_name=\\\"vp9\\\"\n"
        "streams.stream.0.pix_fmt=\"yuva420p\" x\nstreams.stream.0.tags.ALPHA_MODE=\"1aaa\n");
    // Just the title and the duration survive. The others fall out because the value has no
    // opening quote (nb_streams=2), the stream index is no number, text follows the closing quote,
    // or that quote is missing. The assertion also guards the indexing below.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_FALSE(entries[0].of_file);
    EXPECT_EQ(entries[0].key, "TAG:title");
    // The escaped \r inside the quotes becomes part of the value, while the raw one after them
    // belongs to the line end.
    EXPECT_EQ(entries[0].value, "a \"b\" \\ $HOME `x` \r.");
    EXPECT_TRUE(entries[1].of_file);
    EXPECT_EQ(entries[1].key, "duration");
    EXPECT_EQ(entries[1].value, "2.5");
}

TEST(FfprobeGetVideoStreamInfo, NothingOnAnyFailure) {
    test::FakeTools tools({"ffprobe"}, true);
    tools.set("FAKE_OUT",
              test::flat_probe_answer("codec_name=vp9\npix_fmt=yuv420p\nTAG:alpha_mode=1\n"));
    const auto ok = ffprobe_get_video_stream_info("clip.webm");
    ASSERT_TRUE(ok);
    EXPECT_TRUE(has_alpha(*ok));

    // FAKE_OUT still holds the good answer, so this shows that a failing exit code outweighs
    // usable output.
    tools.set("FAKE_EXIT", "1");
    EXPECT_FALSE(ffprobe_get_video_stream_info("clip.webm"));

    test::ScopedPath nowhere(utf8_of(tools.dir()) + "/missing");
    EXPECT_FALSE(ffprobe_get_video_stream_info("clip.webm"));
}

TEST(FfprobeGetVideoStreamInfo, PassesAnOptionLikeNameAsAPath) {
    test::FakeTools tools({"ffprobe"}, true);
    test::TempDir dir;
    tools.set("FAKE_ARGS_FILE", utf8_of(dir / "args"));
    ffprobe_get_video_stream_info("-x.mov");
    std::ifstream args(dir / "args");
    std::vector<std::string> received;
    for (std::string line; std::getline(args, line);) received.push_back(line);
    // The size is unsigned, so subtracting 2 from a shorter list would wrap round.
    ASSERT_GE(received.size(), 2u);
    EXPECT_EQ(received[received.size() - 2], "./-x.mov");
}

}  // namespace
}  // namespace tarvo
