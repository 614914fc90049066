/*
 * Runs the real ffmpeg where true pictures matter: whether a size limit brings a file with an
 * alpha plane down to its target, and whether transparency is told correctly for an input and for
 * a finished output. The fixture's clip is meant to come out over its nominal size in a plain
 * two-pass encode; the first test proves that, and the two tests with a limit depend on it. They
 * count the try lines in the log to know how many extra runs the job made. The tables of cases
 * build small clips of their own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "core/path_text.h"
#include "core/stream_info.h"
#include "encode/ffmpeg_job.h"
#include "job_log.h"
#include "test_support.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;

// 2 s at 320x180 whose alpha moves softly over the whole frame, with a tone. Encoded at
// 100 + 64 kb/s it should take 41000 bytes, but the alpha plane comes on top of -b:v.
// The gradients get a fixed seed, so every run encodes the same clip.
constexpr std::int64_t nominal_bytes = (100 + 64) * 1000 / 8 * 2;

// An ffmpeg older than 4.4 (the Windows one of the tests is 4.1) has no gradients source; a
// soft wave of alpha drawn with geq stands in for it there.
fs::path make_soft_alpha_clip(const fs::path& out) {
    // testsrc2 gives the picture and the second part the alpha: extractplanes takes one channel of
    // the black to white gradient, and alphamerge joins it to [m]. In the geq form alpha stays
    // within 128 plus or minus 120, so from 8 to 248; it needs no clipping and leaves no pixel
    // fully opaque.
    const std::string source =
        test::ffmpeg_has_filter("gradients")
            ? "testsrc2=s=320x180:r=20:d=2,format=yuva420p[m];"
              "gradients=s=320x180:r=20:d=2:c0=black:c1=white:n=2:speed=0.05:seed=1,"
              "format=rgba,extractplanes=r[a];[m][a]alphamerge"
            : "testsrc2=s=320x180:r=20:d=2,format=yuva420p,"
              "geq=lum='lum(X,Y)':cb='cb(X,Y)':cr='cr(X,Y)':"
              "a='128+120*sin(X/37+T*2)*cos(Y/29-T*3)'";
    return test::make_clip(
        out, source,
        {"-f", "lavfi", "-i", "sine=d=2", "-c:v", "ffv1", "-c:a", "flac", "-shortest"});
}

// Goes by the fixed parts of the line and leaves out the sizes and the bitrate, which depend on
// the encoder.
bool is_try_line(const std::string& line) {
    return line.starts_with("Output ") && line.find(" is over the target ") != line.npos;
}

class RealFit : public testing::Test {
  protected:
    // Member initialisers run before this body, so the clip in input_ is made before the temp
    // directory is changed.
    RealFit() { tmp_env_.set(test::temp_dir_variable(), utf8_of(tmp_.path())); }

    EncodeSettings settings(const fs::path& in, const fs::path& out) const {
        return EncodeSettings{.input_path = in,
                              .output_path = out,
                              .video_kbps = 100,
                              .audio_kbps = 64,
                              .keep_resolution = true,
                              .resolution_override = std::nullopt,
                              .two_pass = true,
                              .speed = 8,
                              .row_mt = true};
    }

    std::size_t tries() const {
        const auto lines = log_.lines();
        return std::count_if(lines.begin(), lines.end(), is_try_line);
    }

    std::size_t temp_entries() const {
        return std::distance(fs::directory_iterator(tmp_.path()), fs::directory_iterator());
    }

    test::FakeTools tmp_env_{std::vector<std::string>{}};  // TMPDIR only; real tools on PATH
    test::TempDir tmp_;
    test::TempDir work_;
    test::JobLog log_;
    // Has to stay below work_: members are initialised in order of declaration, and the clip is
    // written into that directory.
    const fs::path input_ = make_soft_alpha_clip(work_ / "soft.mkv");
};

// The tests with a limit would prove little without this result. It shows that the clip goes over
// the 41000 bytes by itself, and that without a limit the job accepts such a file after its two
// passes.
TEST_F(RealFit, WithoutTheLimitTheAlphaPushesTheFileOverItsSize) {
    const fs::path out = work_ / "plain.webm";
    FFmpegJob job(settings(input_, out), log_.callback());
    ASSERT_TRUE(job.run()) << testing::PrintToString(log_.lines());
    EXPECT_GT(static_cast<std::int64_t>(fs::file_size(out)), nominal_bytes);
    EXPECT_EQ(tries(), 0u);
    EXPECT_EQ(job.started_children(), 2u);
}

TEST_F(RealFit, FittedOutputEndsAtOrUnderTheTargetWithItsAlpha) {
    const fs::path out = work_ / "fitted.webm";
    FFmpegJob job(settings(input_, out), log_.callback());
    job.set_size_limit(nominal_bytes);
    ASSERT_TRUE(job.run()) << testing::PrintToString(log_.lines());

    EXPECT_LE(static_cast<std::int64_t>(fs::file_size(out)), nominal_bytes);
    EXPECT_GE(tries(), 1u);
    // Each try line stands for one more encode on top of the two passes. Helper runs that only
    // inspect the output are not in this count.
    EXPECT_EQ(job.started_children(), 2u + tries());
    EXPECT_EQ(temp_entries(), 0u);
    const auto stream = test::probe_stream(out);
    EXPECT_EQ(stream.at("codec_name"), "vp9");
    EXPECT_EQ(stream.at("TAG:ALPHA_MODE"), "1");
    EXPECT_TRUE(test::has_audio_stream(out, "opus"));
    EXPECT_LT(test::min_decoded_alpha(out), 255);
    EXPECT_EQ(job.output_has_transparency(), true);
}

// The try line comes before the echo of the extra run, so the stop lands between two children.
// run() returns false without a failure message, although a third child was still started.
TEST_F(RealFit, StopWhenTheExtraRunIsAnnouncedEndsIt) {
    FFmpegJob* self = nullptr;
    auto collect = log_.callback();
    FFmpegJob job(settings(input_, work_ / "stopped.webm"), [&](const std::string& line) {
        collect(line);
        if (is_try_line(line)) self->stop();
    });
    self = &job;
    job.set_size_limit(nominal_bytes);
    EXPECT_FALSE(job.run());

    const auto lines = log_.lines();
    EXPECT_EQ(tries(), 1u);
    // The extra run was started and echoed, then ended before any of its output was logged.
    EXPECT_TRUE(lines.back().starts_with("$ ffmpeg ")) << lines.back();
    EXPECT_NE(lines.back().find(" -pass 2 "), std::string::npos);
    EXPECT_EQ(job.started_children(), 3u);
    EXPECT_EQ(temp_entries(), 0u);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Pass 2 failed."), 0);
}

struct OutputCase {
    const char* name;
    const char* source;              // lavfi graph of the input
    std::vector<std::string> codec;  // how the input is stored
    const char* input_name;
    bool through_the_job;  // false: the input itself is checked
    // Empty when no answer can be given, which is kept apart from false.
    std::optional<bool> transparent;
};
void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

class RealTransparency : public RealFit, public testing::WithParamInterface<OutputCase> {};

// Where through_the_job is false, the clip itself is named as the output and run() is never
// called: output_has_transparency() needs no earlier run, just the output path in the settings.
TEST_P(RealTransparency, AnswersFromTheDecodedAlpha) {
    const OutputCase& c = GetParam();
    const fs::path in = test::make_clip(work_ / c.input_name, c.source, c.codec);
    const fs::path out = c.through_the_job ? work_ / "out.webm" : in;
    FFmpegJob job(settings(in, out), log_.callback());
    if (c.through_the_job) {
        ASSERT_TRUE(job.run()) << testing::PrintToString(log_.lines());
    }
    EXPECT_EQ(job.output_has_transparency(), c.transparent);
}

// In the first case alpha is 255 in the left half and 0 in the right. The null muxer of the last
// case writes no file, so the output path names nothing and the answer stays empty instead of
// false.
INSTANTIATE_TEST_SUITE_P(
    Outputs, RealTransparency,
    testing::Values(
        OutputCase{"alpha_input_through_the_job",
                   "testsrc2=s=96x54:r=10:d=1,format=yuva420p,"
                   "geq=lum='lum(X,Y)':cb='cb(X,Y)':cr='cr(X,Y)':a='if(lt(X,W/2),255,0)'",
                   {"-c:v", "ffv1"},
                   "alpha.mkv",
                   true,
                   true},
        OutputCase{"opaque_input_through_the_job",
                   "testsrc2=s=96x54:r=10:d=1,format=yuv420p",
                   {"-c:v", "mpeg4"},
                   "opaque.mp4",
                   true,
                   false},
        OutputCase{"vp9_without_an_alpha_plane",
                   "testsrc2=s=96x54:r=10:d=1,format=yuv420p",
                   {"-c:v", "libvpx-vp9", "-speed", "8"},
                   "plain.webm",
                   false,
                   false},
        OutputCase{"no_output_file",
                   "testsrc2=s=96x54:r=10:d=1",
                   {"-f", "null"},
                   "nothing.webm",
                   false,
                   std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct InputCase {
    const char* name;
    const char* format;
    std::vector<std::string> codec;
    const char* file;
    bool alpha;
};
void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

class RealInputAlpha : public testing::TestWithParam<InputCase> {};

// A wrong answer prints the codec, pixel format and alpha_mode, the probed fields that show which
// sign of alpha was missed or misread.
TEST_P(RealInputAlpha, ProbeTellsWhetherTheInputCarriesAlpha) {
    const InputCase& c = GetParam();
    test::TempDir dir;
    const fs::path clip = test::make_clip(
        dir / c.file, std::string("testsrc2=s=64x36:r=10:d=0.5,format=") + c.format, c.codec);
    const auto info = ffprobe_get_video_stream_info(utf8_of(clip));
    ASSERT_TRUE(info);
    EXPECT_EQ(has_alpha(*info), c.alpha)
        << info->codec_name << " " << info->pix_fmt << " alpha_mode=" << info->alpha_mode;
}

// For argb, yuva420p and rgba the pixel format itself tells of alpha. VP9 in WebM stores alpha
// apart from the main picture and announces it with the alpha_mode tag, so the two vp9 cases check
// that sign both present and absent.
INSTANTIATE_TEST_SUITE_P(
    Inputs, RealInputAlpha,
    testing::Values(
        InputCase{"qtrle_argb_mov", "argb", {"-c:v", "qtrle"}, "a.mov", true},
        InputCase{"ffv1_yuva420p_mkv", "yuva420p", {"-c:v", "ffv1"}, "b.mkv", true},
        InputCase{"png_rgba_mkv", "rgba", {"-c:v", "png"}, "c.mkv", true},
        InputCase{"libx264_yuv420p_mp4", "yuv420p", {"-c:v", "libx264"}, "d.mp4", false},
        InputCase{"mpeg4_yuv420p_mp4", "yuv420p", {"-c:v", "mpeg4"}, "e.mp4", false},
        InputCase{
            "vp9_alpha_webm", "yuva420p", {"-c:v", "libvpx-vp9", "-speed", "8"}, "f.webm", true},
        InputCase{
            "vp9_opaque_webm", "yuv420p", {"-c:v", "libvpx-vp9", "-speed", "8"}, "g.webm", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvo
