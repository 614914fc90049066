#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "core/child_process.h"
#include "core/line_splitter.h"
#include "core/media_probe.h"
#include "core/number_text.h"
#include "core/path_text.h"
#include "core/stream_info.h"
#include "core/tool_path.h"
#include "encode/ffmpeg_job.h"
#include "job_log.h"
#include "test_support.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;

// A 1 s 160x90 clip whose transparency moves over the frame, with a tone.
fs::path make_alpha_clip(const fs::path& out) {
    // The alpha expression can run from -100 to about 353, hence the clip to 0..255. FFV1 and FLAC
    // are lossless, so alpha that is missing later was lost in the encode under test.
    return test::make_clip(
        out,
        "testsrc2=s=160x90:r=10:d=1,format=yuva420p,"
        "geq=lum='lum(X,Y)':cb='cb(X,Y)':cr='cr(X,Y)':a='clip(255*X/W+100*sin(T*6),0,255)'",
        {"-f", "lavfi", "-i", "sine=d=1", "-c:v", "ffv1", "-c:a", "flac", "-shortest"});
}

class RealEncode : public testing::Test {
  protected:
    RealEncode() {
        tmp_env_.set(test::temp_dir_variable(), utf8_of(tmp_.path()));
        input_ = make_alpha_clip(work_ / "alert clip.mkv");
    }

    bool encode(const fs::path& in, const fs::path& out, bool two_pass) {
        FFmpegJob job(EncodeSettings{.input_path = in,
                                     .output_path = out,
                                     .video_kbps = 200,
                                     .audio_kbps = 64,
                                     .keep_resolution = true,
                                     .resolution_override = std::nullopt,
                                     .two_pass = two_pass,
                                     .speed = 8,
                                     .row_mt = true},
                      log_.callback());
        return job.run();
    }

    // ASSERT_TRUE leaves only this helper, not the calling test. The tag merely announces alpha;
    // the decoded minimum below 255 is what shows that some pixel stayed see-through.
    void expect_alpha_webm(const fs::path& out) {
        ASSERT_TRUE(fs::exists(out));
        const auto stream = test::probe_stream(out);
        EXPECT_EQ(stream.at("codec_name"), "vp9");
        EXPECT_EQ(stream.at("TAG:ALPHA_MODE"), "1");
        EXPECT_TRUE(test::has_audio_stream(out, "opus"));
        EXPECT_LT(test::min_decoded_alpha(out), 255);
    }

    std::size_t temp_entries() const {
        return std::distance(fs::directory_iterator(tmp_.path()), fs::directory_iterator());
    }

    // Only TMPDIR is set; the real tools stay on PATH.
    test::FakeTools tmp_env_{std::vector<std::string>{}};
    test::TempDir tmp_;
    test::TempDir work_;
    test::JobLog log_;
    fs::path input_;
};

TEST_F(RealEncode, OnePassKeepsAlphaAndAudio) {
    const fs::path out = work_ / "one pass.webm";
    ASSERT_TRUE(encode(input_, out, false)) << testing::PrintToString(log_.lines());
    expect_alpha_webm(out);
    EXPECT_EQ(temp_entries(), 0u);
}

TEST_F(RealEncode, TwoPassesKeepAlphaAndLeaveNoStatistics) {
    const fs::path out = work_ / "two.webm";
    ASSERT_TRUE(encode(input_, out, true)) << testing::PrintToString(log_.lines());
    expect_alpha_webm(out);
    EXPECT_EQ(temp_entries(), 0u);
}

// U+6F22 takes 3 bytes in UTF-8, so 80 of them make the 240. With tarvo_pass_, ten digits, an
// underscore and -0.log around it the name would need 11 + 10 + 1 + 240 + 6 = 268 bytes, over the
// usual limit of 255.
TEST_F(RealEncode, TwoPassesTakeAClipWhoseNameFillsAFileName) {
    // 240 bytes of stem: the statistics file named after it in full would not fit.
    const fs::path long_named = work_ / (test::repeated("\u6f22", 80) + ".mkv");
    fs::copy_file(input_, long_named);
    const fs::path out = work_ / "long.webm";
    ASSERT_TRUE(encode(long_named, out, true)) << testing::PrintToString(log_.lines());
    expect_alpha_webm(out);
    EXPECT_EQ(temp_entries(), 0u);
}

// ffmpeg reads a picture named "logo%d.png" as the series "logo1.png", "logo2.png", …: the
// probe, the transparency note and the conversion all take the file itself.
TEST_F(RealEncode, APictureNamedAsAFrameNumberSeriesIsTakenItself) {
    const fs::path picture =
        test::make_clip(work_ / "logo%d.png", "color=c=red@0.5:s=32x24,format=rgba",
                        {"-frames:v", "1", "-update", "1", "-pix_fmt", "rgba"});
    test::make_clip(work_ / "logo1.png", "color=c=blue:s=80x60", {"-frames:v", "1"});
    const ProbeResult probe = ffprobe_get_duration_and_resolution(utf8_of(picture));
    EXPECT_EQ(probe.width, 32);
    EXPECT_EQ(probe.height, 24);
    const auto info = ffprobe_get_video_stream_info(utf8_of(picture));
    ASSERT_TRUE(info);
    EXPECT_TRUE(has_alpha(*info)) << info->pix_fmt;

    const fs::path out = work_ / "logo.webm";
    ASSERT_TRUE(encode(picture, out, false)) << testing::PrintToString(log_.lines());
    const auto stream = test::probe_stream(out);
    EXPECT_EQ(stream.at("codec_name"), "vp9");
    EXPECT_LT(test::min_decoded_alpha(out), 255);
    EXPECT_EQ(ffprobe_get_duration_and_resolution(utf8_of(out)).width, 32);

    // An animated PNG of ten frames so named is read whole, as under any other name.
    const fs::path animated =
        test::make_clip(work_ / "anim%d.png", "testsrc2=s=64x48:r=10:d=1,format=rgba",
                        {"-f", "apng", "-plays", "0"});
    fs::copy_file(work_ / "logo1.png", work_ / "anim1.png");
    const fs::path moving = work_ / "anim.webm";
    ASSERT_TRUE(encode(animated, moving, false)) << testing::PrintToString(log_.lines());
    const CapturedRun frames =
        run_captured({"ffprobe", "-v", "error", "-count_frames", "-show_entries",
                      "stream=nb_read_frames", "-of", "csv=p=0", utf8_of(moving)});
    EXPECT_EQ(trim(frames.out), "10");
}

// The option that stops a series being read is refused by every other reader, so whether a
// name gets it must follow the picture reader's own endings exactly. A Matroska clip under
// each name shows both ways of going wrong: read as a missing series, or the option refused
// (under a picture's ending the picture reader then fails on its content, which is right).
TEST(PictureEndings, EveryNameOfASeriesIsReadAsTheFileItself) {
#ifdef _WIN32
    GTEST_SKIP() << "the Windows suite's ffmpeg 4.1 lacks some of these readers";
#endif
    test::TempDir dir;
    const fs::path clip = test::make_clip(dir / "clip.mkv", "testsrc2=s=32x24:r=5:d=0.4", {});
    std::vector<std::string> endings(picture_reader_endings().begin(),
                                     picture_reader_endings().end());
    // Names the picture reader does not claim, which must not be given its option.
    for (const char* other : {"PNG", "gif", "psd", "fits", "hdr", "avif", "jpx", "apng", "ico",
                              "wbmp", "pgx", "heic", "mkv", "mov", "webm", "mp4"}) {
        endings.emplace_back(other);
    }
    for (const std::string& ending : endings) {
        const fs::path named = dir / ("series%d." + ending);
        fs::copy_file(clip, named, fs::copy_options::overwrite_existing);
        std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-nostdin"};
        for (std::string& arg : ffmpeg_input(utf8_of(named))) argv.push_back(std::move(arg));
        argv.insert(argv.end(), {"-f", "null", "-"});
        const CapturedRun run = run_captured(argv);
        EXPECT_EQ(run.err.find("Could find no file with path"), std::string::npos)
            << ending << ": " << run.err;
        EXPECT_EQ(run.err.find("Option pattern_type not found"), std::string::npos)
            << ending << ": " << run.err;
        fs::remove(named);
    }
}

TEST_F(RealEncode, ReencodingAlphaWebmKeepsItsAlpha) {
    const fs::path first = work_ / "first.webm";
    ASSERT_TRUE(encode(input_, first, false));
    const auto info = ffprobe_get_video_stream_info(utf8_of(first));
    ASSERT_TRUE(info);
    EXPECT_TRUE(has_alpha(*info));

    const fs::path second = work_ / "second.webm";
    ASSERT_TRUE(encode(first, second, true)) << testing::PrintToString(log_.lines());
    expect_alpha_webm(second);
    const auto lines = log_.lines();
    // log_ holds the echoes of both encodes. The FFV1 input gets no decoder named, so the 2 are
    // the two passes that read the WebM.
    EXPECT_EQ(std::count_if(
                  lines.begin(), lines.end(),
                  [](const auto& l) { return l.starts_with("$ ffmpeg -y -c:v libvpx-vp9 -i "); }),
              2);
}

// From sound alone ffmpeg makes a WebM without a picture in one pass, and calls it a success.
TEST_F(RealEncode, ATagLongerThanALineReadsAsNoEntryOfTheProbe) {
#ifdef _WIN32
    GTEST_SKIP() << "the tag of 48 KiB does not fit on a Windows command line";
#endif
    // ffprobe writes the tag on one line, which reaches the job's probe in pieces of the
    // splitter's size; the second and third pieces begin like entries of the stream.
    constexpr std::size_t piece = LineSplitter::max_line_bytes;
    const std::string line_start = "streams.stream.0.tags.ALPHA_MODE=\"";
    std::string tag(piece - line_start.size(), 'a');
    tag.front() = '1';
    for (std::string entry :
         {"streams.stream.0.codec_name=vp9", "streams.stream.0.tags.ALPHA_MODE=1"}) {
        entry.resize(piece, ' ');
        tag += entry;
    }
    tag += "end";
    const fs::path clip =
        test::make_clip(work_ / "tagged.mkv", "testsrc2=size=64x48:rate=10:duration=0.5",
                        {"-c:v", "ffv1", "-metadata:s:v:0", "alpha_mode=" + tag});
    // Taken for VP9 with alpha, the clip would be given the libvpx decoder, which refuses it.
    EXPECT_TRUE(encode(clip, work_ / "tagged.webm", false));
}

TEST_F(RealEncode, AnInputWithoutVideoIsRefusedBeforeAnyPass) {
    const fs::path tone = test::make_clip(work_ / "tone.wav", "sine=d=1", {"-c:a", "pcm_s16le"});
    // Sound whose damage ffprobe reports on its standard error while it answers the question
    // about a video stream with nothing; ffmpeg still makes a WebM of what it can read.
    const fs::path damaged = test::make_clip(work_ / "tone.m4a", "sine=d=4", {"-c:a", "aac"});
    {
        std::fstream file(damaged, std::ios::in | std::ios::out | std::ios::binary);
        const auto size = static_cast<std::streamoff>(fs::file_size(damaged));
        for (std::streamoff at = size / 3; at < size; at += 211) {
            file.seekg(at);
            const char byte = static_cast<char>(file.get() ^ 0x5a);
            file.seekp(at);
            file.put(byte);
        }
    }
    for (const fs::path& sound : {tone, damaged}) {
        for (const bool two_pass : {false, true}) {
            SCOPED_TRACE(sound.filename().string() + (two_pass ? ", two passes" : ", one pass"));
            const fs::path out = work_ / "tone.webm";
            EXPECT_FALSE(encode(sound, out, two_pass));
            EXPECT_EQ(log_.lines().back(), "No video stream in the input. Aborting.");
            EXPECT_FALSE(fs::exists(out));
            EXPECT_EQ(temp_entries(), 0u);
        }
    }
    const auto lines = log_.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const auto& l) { return l.starts_with("$ "); }),
              0);
}

}  // namespace
}  // namespace tarvo
