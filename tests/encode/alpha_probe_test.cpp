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
    for (const char* no : {"yuv420p", "yuv444p10le", "rgb24", "rgb0", "0rgb", "bgr0", "gbrp",
                           "gray", "nv12", "", "y"}) {
        EXPECT_FALSE(pix_fmt_has_alpha(no)) << no;
    }
}

TEST(HasAlpha, FromPixelFormatOrTheVpxAlphaTag) {
    EXPECT_TRUE(has_alpha({"prores", "yuva444p10le", ""}));
    EXPECT_TRUE(has_alpha({"vp9", "yuv420p", "1"}));
    EXPECT_TRUE(has_alpha({"vp8", "yuv420p", "1"}));
    EXPECT_FALSE(has_alpha({"vp9", "yuv420p", "0"}));
    EXPECT_FALSE(has_alpha({"h264", "yuv420p", "1"}));
    EXPECT_FALSE(has_alpha({"vp9", "yuv420p", ""}));
}

TEST(ParseVideoStreamInfo, ReadsKeysAndTheTagInAnyCase) {
    const auto upper =
        parse_video_stream_info("codec_name=vp9\r\npix_fmt=yuv420p\r\nTAG:ALPHA_MODE=1\r\n");
    ASSERT_TRUE(upper);
    EXPECT_EQ(upper->codec_name, "vp9");
    EXPECT_EQ(upper->pix_fmt, "yuv420p");
    EXPECT_EQ(upper->alpha_mode, "1");

    const auto lower = parse_video_stream_info("pix_fmt=yuv420p\nTAG:alpha_mode=1\ncodec_name=vp8");
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->codec_name, "vp8");
    EXPECT_EQ(lower->alpha_mode, "1");

    const auto untagged = parse_video_stream_info("codec_name=h264\npix_fmt=yuv420p\n");
    ASSERT_TRUE(untagged);
    EXPECT_EQ(untagged->alpha_mode, "");

    EXPECT_FALSE(parse_video_stream_info(""));
    EXPECT_FALSE(parse_video_stream_info("pix_fmt=yuv420p\nTAG:alpha_mode=1\n"));
    EXPECT_FALSE(parse_video_stream_info("garbage without equals\n\xff\xfe\n"));
}

TEST(FfprobeGetVideoStreamInfo, NothingOnAnyFailure) {
    test::FakeTools tools({"ffprobe"}, true);
    tools.set("FAKE_OUT", "codec_name=vp9\\npix_fmt=yuv420p\\nTAG:alpha_mode=1\\n");
    const auto ok = ffprobe_get_video_stream_info("clip.webm");
    ASSERT_TRUE(ok);
    EXPECT_TRUE(has_alpha(*ok));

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
    ASSERT_GE(received.size(), 2u);
    EXPECT_EQ(received[received.size() - 2], "./-x.mov");
}

}  // namespace
}  // namespace tarvo
