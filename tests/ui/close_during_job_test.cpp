#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/child_process.h"
#include "test_support.h"

namespace tarvo::test {
namespace {

// Closing the window while ffmpeg runs ends the program at once with status 0, without a
// crash or a sanitizer report, in a process of its own as a real close would.
TEST(CloseDuringJob, EndsTheProgramAtOnceWithStatusZero) {
    TempDir dir;
    FakeTools tools;
    tools.set("FAKE_OUT_FFPROBE", "width=160\\nheight=90\\nduration=1.0\\n");
    // Long enough to be running at the close; it ends by itself once orphaned.
    tools.set("FAKE_MODE_PASS1", "slow:300:10");
    const std::filesystem::path clip = dir / "clip.mov";
    std::ofstream(clip) << "x";

    const CapturedRun run =
        run_captured({TARVO_CLOSE_DURING_JOB, clip.string(), (dir / "out").string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "worker running\n") << run.err;
    EXPECT_EQ(run.err.find("ERROR: AddressSanitizer"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("runtime error"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace tarvo::test
