#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "core/child_process.h"
#include "core/path_text.h"
#include "encode/ffmpeg_job.h"
#include "encode/temporary_output.h"
#include "job_log.h"
#include "test_support.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;

// A small file system of its own, mounted for the test (which needs root for it).
class SmallDisk {
  public:
    explicit SmallDisk(const fs::path& where) : where_(where) {
        fs::create_directory(where_);
        try {
            const CapturedRun run =
                run_captured({"mount", "-t", "tmpfs", "-o", "size=2m", "tmpfs", utf8_of(where_)});
            mounted_ = run.status == 0;
            why_ = run.err;
        } catch (const ProcessStartError& e) {  // no mount at all (Windows)
            why_ = e.what();
        }
    }
    ~SmallDisk() {
        if (mounted_) run_discarding({"umount", utf8_of(where_)});
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }

  private:
    fs::path where_;
    bool mounted_ = false;
    std::string why_;
};

// The disk fills up during the encode: the run fails, the earlier file is whole and nothing
// else is on the disk. Where it fills matters: in mid-stream ffmpeg ends with an error, but
// a short clip goes out whole in its one cluster as the file is closed, and ffmpeg then ends
// with status 0 after saying so.
struct FullDiskCase {
    const char* name;
    const char* source;
    std::int64_t video_kbps;
    const char* telling_line;
};
void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.name; }

class FullDisk : public testing::TestWithParam<FullDiskCase> {};

TEST_P(FullDisk, LeavesTheEarlierOutputAndNoBrokenFile) {
    const FullDiskCase& c = GetParam();
    test::TempDir work;
    test::FakeTools tmp_env{std::vector<std::string>{}};
    test::TempDir tmp;
    tmp_env.set(test::temp_dir_variable(), utf8_of(tmp.path()));
    const fs::path clip = test::make_clip(work / "noise.mkv", c.source, {"-c:v", "ffv1"});
    const fs::path disk_path = work / "disk";
    SmallDisk disk(disk_path);
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here: " << disk.why();

    const fs::path output = disk_path / "output.webm";
    const std::string earlier(500 * 1024, 'e');
    std::ofstream(output, std::ios::binary) << earlier;

    TemporaryOutput temporary(output);
    test::JobLog log;
    // Pure noise: far more than the 1.5 MB the disk has left.
    FFmpegJob job(EncodeSettings{.input_path = clip,
                                 .output_path = temporary.path(),
                                 .video_kbps = c.video_kbps,
                                 .audio_kbps = 64,
                                 .keep_resolution = true,
                                 .resolution_override = std::nullopt,
                                 .two_pass = false,
                                 .speed = 8,
                                 .row_mt = true},
                  log.callback());
    std::string error;
    EXPECT_FALSE(run_replacing_output(job, temporary, error));
    EXPECT_TRUE(log.wait_for([&](const std::string& line) {
        return line.find("No space left on device") != std::string::npos &&
               line.find(c.telling_line) != std::string::npos;
    })) << "the disk never filled up where the case wants it";
    EXPECT_EQ(test::read_file(output), earlier);
    EXPECT_EQ(test::names_in(disk_path), std::set<std::string>{"output.webm"});
}

INSTANTIATE_TEST_SUITE_P(
    Where, FullDisk,
    testing::Values(FullDiskCase{"mid_stream",
                                 "nullsrc=s=320x240:r=25:d=4,geq=random(1)*255:128:128", 40000, ""},
                    FullDiskCase{"as_the_file_is_closed",
                                 "nullsrc=s=640x480:r=25:d=2,geq=random(1)*255:128:128", 12000,
                                 "Error writing trailer of "}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvo
