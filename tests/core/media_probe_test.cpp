// The probe against the real ffprobe, on clips made here with ffmpeg's test sources.
#include "core/media_probe.h"
#include "core/path_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "core/child_process.h"
#include "core/number_text.h"
#include "test_support.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;
using test::make_clip;
using test::TempDir;

// Expected in full for a file that can be read but has no video stream.
constexpr const char* failed_to_read = "Failed to read duration/resolution with ffprobe";

// A small clip, quick to make: 160x90, 1 s.
fs::path small_clip(const fs::path& out) {
    return make_clip(out, "testsrc2=size=160x90:rate=10:duration=1", {"-c:v", "mpeg4"});
}

// Returns the message of the failure that the caller expects. If the probe succeeds instead, that
// is recorded as a test failure and an empty string comes back, so the caller's remaining checks
// still run.
std::string probe_error(const std::string& path) {
    try {
        ffprobe_get_duration_and_resolution(path);
    } catch (const ProbeError& e) {
        return e.what();
    }
    ADD_FAILURE() << "probe of " << path << " did not fail";
    return {};
}

// Changes the working folder for the lifetime of the object.
class ScopedCwd {
  public:
    // The old folder is saved in the initializer, before the body changes it; the other way round
    // there would be nothing to go back to.
    explicit ScopedCwd(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }
    ~ScopedCwd() { fs::current_path(old_); }
    // A copy would set the folder back a second time, at the end of its own lifetime.
    ScopedCwd(const ScopedCwd&) = delete;
    ScopedCwd& operator=(const ScopedCwd&) = delete;

  private:
    fs::path old_;
};

// At 10 frames a second, 5.5 seconds are exactly 55 frames, so the duration comes out without
// rounding to a frame.
TEST(MediaProbe, FullHdClipFromTheStreamAlone) {
    TempDir dir;
    const fs::path clip =
        make_clip(dir / "full_hd.mp4", "testsrc2=size=1920x1080:rate=10:duration=5.5",
                  {"-c:v", "mpeg4", "-q:v", "31"});
    const ProbeResult r = ffprobe_get_duration_and_resolution(utf8_of(clip));
    EXPECT_DOUBLE_EQ(r.duration, 5.5);
    EXPECT_EQ(r.width, 1920);
    EXPECT_EQ(r.height, 1080);
}

TEST(MediaProbe, MatroskaStreamWithoutDurationTakesTheFileDuration) {
    TempDir dir;
    for (const auto& [name, codec] :
         {std::pair{"clip.mkv", "mpeg4"}, std::pair{"clip.webm", "libvpx-vp9"}}) {
        const fs::path clip = make_clip(dir / name, "testsrc2=size=320x240:rate=10:duration=2",
                                        {"-c:v", codec, "-b:v", "100k", "-deadline", "realtime"});
        // The situation under test: the stream itself reports no duration.
        const CapturedRun stream =
            run_captured({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                          "stream=duration", "-of", "default=noprint_wrappers=1", utf8_of(clip)});
        // If the stream had a duration, the probe would not need that of the file and the checks
        // below would prove nothing, so the test stops here.
        ASSERT_EQ(trim(stream.out), "duration=N/A") << name;

        const ProbeResult r = ffprobe_get_duration_and_resolution(utf8_of(clip));
        EXPECT_DOUBLE_EQ(r.duration, 2.0) << name;
        EXPECT_EQ(r.width, 320) << name;
        EXPECT_EQ(r.height, 240) << name;
    }
}

// The file has a duration of its own, but without a video stream there is no width or height, and
// that alone makes the probe fail.
TEST(MediaProbe, AudioOnlyFileHasNoFrameSize) {
    TempDir dir;
    const fs::path clip =
        make_clip(dir / "tone.ogg", "sine=frequency=440:duration=0.5", {"-c:a", "libopus"});
    EXPECT_EQ(probe_error(utf8_of(clip)), failed_to_read);
}

TEST(MediaProbe, MissingFileFailsWithTheToolsTrimmedError) {
    TempDir dir;
    // An absolute path, a relative one in a folder that does not exist, a name that looks like an
    // option, and a name of 304 characters, beyond the 255 bytes that many file systems allow.
    const std::string cases[] = {
        utf8_of(dir / "nope.mp4"),
        "relative/nope.mp4",
        "-nope.mp4",
        utf8_of(dir / std::string(300, 'n')) + ".mp4",
    };
    for (const auto& path : cases) {
        const std::string message = probe_error(path);
        // Equal to its own trimmed form means that no line end of the tool is left on the message.
        EXPECT_EQ(message, trim(message)) << path;
        EXPECT_FALSE(message.empty()) << path;
    }
    const std::string missing = utf8_of(dir / "nope.mp4");
    const std::string message = probe_error(missing);
    EXPECT_NE(message.find("No such file or directory"), std::string::npos) << message;
    // ffprobe puts the name it was given in front of its error, so position 0 shows that the
    // absolute path arrived unchanged.
    EXPECT_EQ(message.find(missing), 0u) << message;
}

TEST(MediaProbe, OddNamesReachTheToolIntact) {
    TempDir dir;
    const fs::path base = small_clip(dir / "base.mp4");
    // What a name read as ffmpeg's subfile protocol would reach instead of the clip.
    make_clip(dir / "decoy.mp4", "testsrc2=size=64x48:rate=10:duration=3", {"-c:v", "mpeg4"});
    const std::string names[] = {
        "subfile,,start,0/1,end,0,,:decoy.mp4",
        "clip with blanks [1] (x).mp4",
        "-clip.mp4",
        "-v",
        "a:b.mp4",
        "it's \"quoted\".mp4",
        "semi;colon & $HOME `x`.mp4",
        "cl\xc3\xafp \xe2\x9c\x93.mp4",
    };
    // The bare names below are looked up in this folder. Declared after dir, the object puts the
    // old working folder back before dir is destroyed.
    ScopedCwd cwd(dir.path());
    for (const auto& name : names) {
        const fs::path relative(name);
        // Tested part by part, because the subfile name contains a slash and so is a folder and a
        // file. Names that this system cannot hold are skipped.
        if (!std::all_of(relative.begin(), relative.end(), [](const fs::path& part) {
                return test::can_name_a_file(part.string());
            })) {
            continue;
        }
        // Needed for the subfile name, whose first part "subfile,,start,0" must exist as a folder
        // before the copy.
        fs::create_directories((dir / name).parent_path());
        fs::copy_file(base, dir / name);
        // The bare name is the harder form: "-v" looks like an option, while its absolute path
        // does not.
        for (const std::string& path : {name, utf8_of(dir / name)}) {
            try {
                const ProbeResult r = ffprobe_get_duration_and_resolution(path);
                // Size and duration tell which file was opened: the decoy has 64x48 and 3 seconds.
                EXPECT_EQ(r.width, 160) << path;
                EXPECT_EQ(r.height, 90) << path;
                EXPECT_DOUBLE_EQ(r.duration, 1.0) << path;
            } catch (const ProbeError& e) {
                ADD_FAILURE() << path << ": " << e.what();
            }
        }
    }
}

}  // namespace
}  // namespace tarvo
