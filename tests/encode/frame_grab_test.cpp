/*
 * Checks the steps that lead from a clip to a picture of one of its frames. The answer to
 * clip_timing_command is read by parse_clip_timing into a ClipTiming; with it, frame_millisecond
 * moves a wanted time to the start of a frame, and frame_grab_command builds the ffmpeg call for
 * that millisecond. frame_grab_failure then judges the finished run. Most tests walk through a
 * table of hand-written input, while one makes a clip and probes it, so it needs working ffmpeg
 * and ffprobe programs.
 */
#include "encode/frame_grab.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "core/child_process.h"
#include "core/path_text.h"
#include "core/stream_info.h"
#include "test_support.h"

namespace tarvo {
namespace {

using Args = std::vector<std::string>;

TEST(FrameGrab, CommandPutsTheSeekAndTheAlphaDecoderBeforeTheInput) {
    // The part shared by all grabs: one frame, written to standard output as PNG. The rgba format
    // keeps the alpha that the decoder delivers.
    const Args tail = {"-frames:v", "1",        "-f",   "image2pipe", "-vcodec",
                       "png",       "-pix_fmt", "rgba", "-"};
    const auto with_tail = [&](Args head) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    const ClipTiming plain{.duration = 1.0, .frame_rate = 25.0};
    // ffmpeg's own VP9 and VP8 decoders leave out the alpha of a WebM, so the libvpx decoder is
    // named. As an input option it has to stand before -i.
    const ClipTiming vp9{.duration = 1.0, .frame_rate = 25.0, .decoder = "libvpx-vp9"};
    const ClipTiming vp8{.duration = 1.0, .frame_rate = 25.0, .decoder = "libvpx"};
    // Here -ss goes after -i, so ffmpeg decodes from the start and drops frames up to the wanted
    // time instead of jumping in the file.
    const ClipTiming transport{.duration = 2.0, .frame_rate = 25.0, .seek_after_input = true};
    // The wanted time counts from the first picture, so picture_start is added to a seek before
    // the input: 1.200 + 1.0 = 2.200. At 0 ms no -ss is written at all, and the first frame comes
    // whatever its start.
    const ClipTiming picture_later{.duration = 2.0, .frame_rate = 25.0, .picture_start = 1.0};
    // With the seek after the input the 0.25 is not added: 40 ms stays 0.040.
    const ClipTiming transport_later{
        .duration = 2.0, .frame_rate = 25.0, .seek_after_input = true, .picture_start = 0.25};
    // With an aspect of 2.0 a 64x48 frame is scaled to 128x48, and setsar=1 then marks its pixels
    // as square. For clips without a pixel aspect the filter is left out.
    const ClipTiming wide_pixels{
        .duration = 1.0, .frame_rate = 25.0, .decoder = "libvpx-vp9", .pixel_aspect = 2.0};
    const struct {
        const char* what;
        std::filesystem::path file;
        std::int64_t ms;
        // A reference to one of the timings above, which therefore have to outlive the table.
        const ClipTiming& timing;
        Args expected;
    } cases[] = {
        {"plain clip", "/clips/alert.mov", 1200, plain,
         with_tail(
             {"ffmpeg", "-v", "error", "-ss", "1.200", "-i", "/clips/alert.mov", "-map", "0:v:0"})},
        {"VP9 with alpha", "/clips/out.webm", 0, vp9,
         with_tail({"ffmpeg", "-v", "error", "-c:v", "libvpx-vp9", "-i", "/clips/out.webm", "-map",
                    "0:v:0"})},
        {"VP8 with alpha, a name like an option", "-x.webm", 33, vp8,
         with_tail({"ffmpeg", "-v", "error", "-c:v", "libvpx", "-ss", "0.033", "-i", "./-x.webm",
                    "-map", "0:v:0"})},
        {"a name like a protocol", "rtmp:clip.mov", 5500, plain,
         with_tail(
             {"ffmpeg", "-v", "error", "-ss", "5.500", "-i", "./rtmp:clip.mov", "-map", "0:v:0"})},
        {"a container without an index", "/clips/alert.ts", 1500, transport,
         with_tail(
             {"ffmpeg", "-v", "error", "-i", "/clips/alert.ts", "-ss", "1.500", "-map", "0:v:0"})},
        // ffmpeg's seek counts from the file's start, which the sound sets a second earlier.
        {"a picture that starts after the sound", "/clips/later.mp4", 1200, picture_later,
         with_tail(
             {"ffmpeg", "-v", "error", "-ss", "2.200", "-i", "/clips/later.mp4", "-map", "0:v:0"})},
        {"its first frame", "/clips/later.mp4", 0, picture_later,
         with_tail({"ffmpeg", "-v", "error", "-i", "/clips/later.mp4", "-map", "0:v:0"})},
        {"the same without an index", "/clips/later.ts", 40, transport_later,
         with_tail(
             {"ffmpeg", "-v", "error", "-i", "/clips/later.ts", "-ss", "0.040", "-map", "0:v:0"})},
        {"pixels twice as wide as tall", "/clips/wide.webm", 0, wide_pixels,
         with_tail({"ffmpeg", "-v", "error", "-c:v", "libvpx-vp9", "-i", "/clips/wide.webm", "-map",
                    "0:v:0", "-vf", "scale=iw*sar:ih,setsar=1"})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(frame_grab_command(c.file, c.ms, c.timing), test::native_form(c.expected))
            << c.what;
    }
    // The flat form puts each value in quotes with its line ends escaped, so a tag cannot add
    // lines of its own to the answer. The "./" keeps a name that begins with a dash from being
    // read as an option.
    EXPECT_EQ(
        clip_timing_command("-x.webm"),
        (Args{"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
              "stream=codec_name,pix_fmt,avg_frame_rate,r_frame_rate,sample_aspect_ratio,"
              "start_time,duration:stream_tags=alpha_mode,duration:format=start_time,duration,"
              "format_name",
              "-of", "flat", "./-x.webm"}));
}

TEST(FrameGrab, TimingReadsDurationRateAndDecoder) {
    const struct {
        const char* what;
        std::string output;
        // Empty means that parse_clip_timing gives no timing at all. That is so for a missing
        // duration, for an absurd one such as 1e300, and for an answer without a video stream,
        // even if it names a duration.
        std::optional<double> duration;
        // The average rate as a fraction, 30000/1001 for instance. A rate of 0/0 is unknown and
        // leaves this empty without spoiling the timing.
        std::optional<double> rate;
        // Set for VP8 or VP9 with an alpha_mode tag of 1, whose name may be in either case. A
        // format such as argb carries its alpha itself and needs no special decoder.
        std::optional<std::string> decoder;
        // True for the container name mpegts as a whole; mpegtsraw2, which merely begins with it,
        // does not count.
        bool seek_after_input = false;
        // Stays empty for square pixels, 1:1, and for shapes that make no sense, 0:1 and 1000:1,
        // so that no scaling is done for them.
        std::optional<double> pixel_aspect = std::nullopt;
        // How far the picture starts after the file does, in seconds. With a stream start of 0.007
        // and a file start of -0.007 it is 0.014. In Matroska the same stream start is taken off
        // the length tag, which names an end: 3.007 - 0.007 = 3.0. A transport stream names a
        // length, so its 2.0 stays as it is.
        double picture_start = 0.0;
    } cases[] = {
        {"a transport stream of wide pixels",
         test::flat_probe_answer("codec_name=h264\npix_fmt=yuv420p\navg_frame_rate=25/"
                                 "1\nsample_aspect_ratio=2:1\nduration=2.0\n",
                                 "duration=2.1\nformat_name=mpegts\n"),
         2.0, 25.0, std::nullopt, true, 2.0},
        {"square pixels in a container of many names",
         test::flat_probe_answer("codec_name=h264\npix_fmt=yuv420p\navg_frame_rate=25/"
                                 "1\nsample_aspect_ratio=1:1\nduration=2.0\n",
                                 "format_name=mov,mp4,m4a,3gp,3g2,mj2\n"),
         2.0, 25.0, std::nullopt},
        {"an unknown or absurd pixel shape, a name that only begins like one without index",
         test::flat_probe_answer(
             "codec_name=h264\nsample_aspect_ratio=0:1\nsample_aspect_ratio=1000:1\nduration=1\n",
             "format_name=mpegtsraw2\n"),
         1.0, std::nullopt, std::nullopt},
        {"Matroska keeps no stream duration",
         test::flat_probe_answer("codec_name=vp9\npix_fmt=yuv420p\navg_frame_rate=10/1\nduration=N/"
                                 "A\nTAG:ALPHA_MODE=1\n",
                                 "duration=1.000000\n"),
         1.0, 10.0, "libvpx-vp9"},
        {"the stream's own duration wins, CR LF line ends",
         test::flat_probe_answer("codec_name=vp8\r\npix_fmt=yuv420p\r\navg_frame_rate=30000/"
                                 "1001\r\nduration=5.5\r\nTAG:alpha_mode=1\r\n",
                                 "duration=6.0\r\n"),
         5.5, 30000.0 / 1001, "libvpx"},
        {"no alpha tag, unknown rate",
         test::flat_probe_answer(
             "codec_name=vp9\npix_fmt=yuv420p\navg_frame_rate=0/0\nduration=2.5\n"),
         2.5, std::nullopt, std::nullopt},
        {"a format with alpha needs no decoder",
         test::flat_probe_answer(
             "codec_name=qtrle\npix_fmt=argb\navg_frame_rate=25/1\nduration=N/A\n", "duration=3\n"),
         3.0, 25.0, std::nullopt},
        {"no duration at all",
         test::flat_probe_answer("codec_name=h264\npix_fmt=yuv420p\nduration=N/A\n",
                                 "duration=N/A\n"),
         std::nullopt, std::nullopt, std::nullopt},
        {"a broken header's duration", test::flat_probe_answer("codec_name=h264\nduration=1e300\n"),
         std::nullopt, std::nullopt, std::nullopt},
        {"no video stream", test::flat_probe_answer("duration=4.0\n"), std::nullopt, std::nullopt,
         std::nullopt},
        // As ffprobe writes them: the stream's entries, then the file's.
        {"Matroska starting late gives its end as the file's duration",
         test::flat_probe_answer(
             "codec_name=ffv1\npix_fmt=yuv420p\navg_frame_rate=25/"
             "1\nstart_time=10.000000\nduration=N/A\n",
             "format_name=matroska,webm\nstart_time=10.000000\nduration=12.000000\n"),
         2.0, 25.0, std::nullopt},
        {"and so does its track's length tag",
         test::flat_probe_answer(
             "codec_name=ffv1\npix_fmt=yuv420p\navg_frame_rate=25/"
             "1\nstart_time=10.000000\nduration=N/A\nTAG:DURATION=00:00:12.000000000\n",
             "format_name=matroska,webm\nstart_time=10.000000\nduration=12.000000\n"),
         2.0, 25.0, std::nullopt},
        {"a picture that starts after the sound",
         test::flat_probe_answer(
             "codec_name=ffv1\npix_fmt=yuv420p\navg_frame_rate=25/"
             "1\nstart_time=1.000000\nduration=N/A\n",
             "format_name=matroska,webm\nstart_time=0.000000\nduration=3.000000\n"),
         2.0, 25.0, std::nullopt, false, std::nullopt, 1.0},
        {"the same in MP4, whose stream keeps its own duration",
         test::flat_probe_answer(
             "codec_name=h264\npix_fmt=yuv420p\navg_frame_rate=25/"
             "1\nstart_time=1.000000\nduration=2.000000\n",
             "format_name=mov,mp4,m4a,3gp,3g2,mj2\nstart_time=0.000000\nduration=3.000000\n"),
         2.0, 25.0, std::nullopt, false, std::nullopt, 1.0},
        {"a WebM whose sound runs on after the picture",
         test::flat_probe_answer(
             "codec_name=vp9\npix_fmt=yuv420p\navg_frame_rate=25/"
             "1\nstart_time=0.007000\nduration=N/"
             "A\nTAG:ALPHA_MODE=1\nTAG:DURATION=00:00:03.007000000\n",
             "format_name=matroska,webm\nstart_time=-0.007000\nduration=3.026000\n"),
         3.0, 25.0, "libvpx-vp9", false, std::nullopt, 0.014},
        {"a track's length tag outside Matroska is not taken",
         test::flat_probe_answer("codec_name=h264\npix_fmt=yuv420p\navg_frame_rate=25/"
                                 "1\nduration=N/A\nTAG:DURATION=00:00:01.000000000\n",
                                 "format_name=avi\nduration=3.000000\n"),
         3.0, 25.0, std::nullopt},
        {"a transport stream gives its length, not its end",
         test::flat_probe_answer("codec_name=mpeg2video\npix_fmt=yuv420p\navg_frame_rate=25/"
                                 "1\nstart_time=11.400000\nduration=N/A\n",
                                 "format_name=mpegts\nstart_time=11.400000\nduration=2.000000\n"),
         2.0, 25.0, std::nullopt, true},
        {"a tag whose value holds line ends is that tag alone",
         "streams.stream.0.codec_name=\"h264\"\nstreams.stream.0.duration=\"N/A\"\n"
         "streams.stream.0.tags.ALPHA_MODE=\"1\\ncodec_name=vp9\\nduration=9999\"\n"
         "duration=9999\nformat.format_name=\"matroska,webm\"\nformat.duration=\"1.000000\"\n",
         1.0, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<ClipTiming> timing = parse_clip_timing(c.output);
        ASSERT_EQ(timing.has_value(), c.duration.has_value());
        // Both sides are empty here, as the line above has checked, so there is nothing more to
        // compare.
        if (!timing) continue;
        EXPECT_DOUBLE_EQ(timing->duration, *c.duration);
        EXPECT_EQ(timing->frame_rate.has_value(), c.rate.has_value());
        if (c.rate) {
            EXPECT_DOUBLE_EQ(*timing->frame_rate, *c.rate);
        }
        EXPECT_EQ(timing->decoder, c.decoder);
        EXPECT_EQ(timing->seek_after_input, c.seek_after_input);
        EXPECT_EQ(timing->pixel_aspect, c.pixel_aspect);
        // The start is a difference of two decimal fractions, such as 0.007 and -0.007, that have
        // no exact binary form, hence the tolerance.
        EXPECT_NEAR(timing->picture_start, c.picture_start, 1e-9);
    }
}

TEST(FrameGrab, AClipsTagCannotPassForItsOwnStreamOrLength) {
    // ffmpeg keeps a tag's line ends; a probe that read them as its own lines would take this
    // opaque FFV1 clip for VP9 with alpha, to be decoded with libvpx, lasting 9999 s.
    test::TempDir dir;
    // Five frames at 10 frames per second. The tag's value has line ends in it, and what follows
    // them looks like the probe's own entries.
    const std::filesystem::path clip =
        test::make_clip(dir.path() / "tagged.mkv", "testsrc2=size=64x48:rate=10:duration=0.5",
                        {"-c:v", "ffv1", "-metadata:s:v:0",
                         "alpha_mode=1\ncodec_name=vp9\npix_fmt=yuva420p\nduration=9999"});
    // The stream information and the clip timing are two separate readers of ffprobe's answer, so
    // both are tried on the same clip.
    const std::optional<VideoStreamInfo> info = ffprobe_get_video_stream_info(utf8_of(clip));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->codec_name, "ffv1");
    // Would be true if the yuva420p inside the tag were taken for the pixel format.
    EXPECT_FALSE(has_alpha(*info));
    const CapturedRun run = run_captured(clip_timing_command(clip));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::optional<ClipTiming> timing = parse_clip_timing(run.out);
    ASSERT_TRUE(timing);
    // The tolerance is a tenth of one frame, which lasts 0.1 s here; the 9999 from the tag is far
    // outside it.
    EXPECT_NEAR(timing->duration, 0.5, 0.01);
    // The tag's value is "1" and then more lines, which is not the value 1, and the codec is not
    // VP9 either.
    EXPECT_EQ(timing->decoder, std::nullopt);
}

TEST(FrameGrab, AWantedTimeGoesToTheStartOfTheFrameShowing) {
    // A time of 0.15 s falls in frame 1, which starts at 100 ms. Times at or past the end go to
    // the last frame, number 9 at 900 ms, since nothing starts at 1.0 s; negative times and NaN go
    // to 0.
    const ClipTiming ten_fps{.duration = 1.0, .frame_rate = 10.0};
    // Frame starts are rounded down. At 1.0 s frame 29 is showing, which starts at 967.6 ms and
    // gives 967. Asking for 968 would be past its start, and a seek would then deliver frame 30.
    const ClipTiming ntsc{.duration = 5.505, .frame_rate = 30000.0 / 1001};
    // Without a rate there are no frame starts to go to, so the time is just held within the
    // duration and cut to whole milliseconds: 1.2345 gives 1234 and 9.0 gives 2500.
    const ClipTiming unknown_rate{.duration = 2.5};
    // Rates no real clip has, which the probe's answer can still name ("1e308", "1/1e-320").
    const ClipTiming absurd_rate{.duration = 2.0, .frame_rate = 1e308};
    // Zero times infinity is NaN, and converting NaN to an integer is undefined in C++. The result
    // has to be 0 without such a conversion.
    const ClipTiming endless_rate{.duration = 0.0,
                                  .frame_rate = std::numeric_limits<double>::infinity()};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const ClipTiming& timing;
        double seconds;
        std::int64_t ms;
    } cases[] = {
        {ten_fps, 0.0, 0},
        {ten_fps, 0.15, 100},
        {ten_fps, 0.29, 200},
        {ten_fps, 0.3, 300},
        {ten_fps, 0.99, 900},
        {ten_fps, 1.0, 900},
        {ten_fps, 7.0, 900},
        {ten_fps, -1.0, 0},
        {ten_fps, nan, 0},
        {ntsc, 0.04, 33},
        {ntsc, 1.0, 967},
        {ntsc, 5.505, 5472},
        {unknown_rate, 1.2345, 1234},
        {unknown_rate, 9.0, 2500},
        {absurd_rate, 0.5, 500},
        {absurd_rate, 2.0, 2000},
        {endless_rate, 0.0, 0},
    };
    for (const auto& c : cases) {
        // The comparison is exact, because a difference of one millisecond can select another
        // frame.
        EXPECT_EQ(frame_millisecond(c.timing, c.seconds), c.ms) << c.seconds;
    }
}

TEST(FrameGrab, FailureSaysWhatWentWrong) {
    // A run counts as good when its status is 0 and it wrote some output; an empty output with
    // status 0 means that no frame was found at that time. The message gives the time in seconds
    // with two decimals, so 1200 ms reads 1.20 s.
    const struct {
        // In the order status, output, error text. With a failed status the error text is the
        // message, without its final line end; if there is none, the status is named instead. A
        // warning beside status 0 is not quoted as the cause.
        CapturedRun run;
        std::int64_t ms;
        // Empty means success.
        std::optional<std::string> failure;
    } cases[] = {
        {{0, "\x89PNG...", ""}, 1200, std::nullopt},
        {{0, "", ""}, 1200, "No frame at 1.20 s"},
        {{1, "", "clip.webm: No such file or directory\n"},
         0,
         "clip.webm: No such file or directory"},
        {{-9, "", ""}, 0, "ffmpeg failed with exit status -9"},
        {{0, "", "a warning only\n"}, 500, "No frame at 0.50 s"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(frame_grab_failure(c.run, c.ms), c.failure) << c.run.err;
    }
}

}  // namespace
}  // namespace tarvo
