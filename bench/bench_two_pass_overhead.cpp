// B2: one real two-pass encode run through FFmpegJob against the same two command lines
// run bare (output discarded), median of 5 each, taken in turns.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "core/child_process.h"
#include "core/stream_info.h"
#include "encode/command_lines.h"
#include "encode/ffmpeg_job.h"
#include "test_support.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Takes a copy, so the caller's values keep their order. Needs at least one value; with the 5
// rounds used here it returns index 2, the true middle.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

// Returns 1 only when an encode fails; a ratio over the goal is printed but does not change the
// exit status.
int main() {
    tarvo::test::TempDir work;
    tarvo::test::FakeTools env(
        std::vector<std::string>{});  // only to set TMPDIR; the real tools stay on PATH
    tarvo::test::TempDir tmp;
    env.set("TMPDIR", tmp.path().string());

    // The source has an alpha plane and a sound track, both stored losslessly.
    const auto input = tarvo::test::make_clip(
        work / "clip.mkv", "testsrc2=s=640x360:r=30:d=10,format=yuva420p",
        {"-f", "lavfi", "-i", "sine=d=10", "-c:v", "ffv1", "-c:a", "flac", "-shortest"});
    const tarvo::EncodeSettings settings{.input_path = input,
                                         .output_path = work / "out.webm",
                                         .video_kbps = 1500,
                                         .audio_kbps = 128,
                                         .keep_resolution = true,
                                         .resolution_override = std::nullopt,
                                         .two_pass = true,
                                         .speed = 4,
                                         .row_mt = true};

    constexpr int rounds = 5;
    std::vector<double> job_times;
    std::vector<double> bare_times;
    std::vector<double> probe_times;
    for (int i = 0; i < rounds; ++i) {
        long lines = 0;
        tarvo::FFmpegJob job(settings, [&](const std::string&) { ++lines; });
        auto start = Clock::now();
        if (!job.run()) {
            std::fprintf(stderr, "the job failed\n");
            return 1;
        }
        job_times.push_back(seconds_since(start));

        // Built before the clock starts, so the bare time covers only the two processes. The pass
        // logs go to the temporary directory.
        const auto bare = tarvo::build_command_lines(settings, 0, tmp.path(), std::nullopt);
        start = Clock::now();
        // The order matters: pass 2 reads the statistics that pass 1 writes.
        const int s1 = tarvo::run_discarding(bare.pass1);
        const int s2 = tarvo::run_discarding(bare.pass2);
        bare_times.push_back(seconds_since(start));
        job.stop();
        // Hands over the bare run's own log prefix, and does so before the exit codes are looked
        // at, so a failed run is cleaned up after as well.
        job._cleanup_passlogs(bare.log_prefix);
        if (s1 != 0 || s2 != 0) {
            std::fprintf(stderr, "the bare run failed\n");
            return 1;
        }
        // The bare command lines do no such probe, so it is timed by itself and can be taken out
        // of the job's time below.
        start = Clock::now();
        tarvo::ffprobe_get_video_stream_info(input.string());
        probe_times.push_back(seconds_since(start));
        std::printf("round %d: job %.3f s (%ld lines), bare %.3f s\n", i + 1, job_times.back(),
                    lines, bare_times.back());
    }
    const double job_median = median(job_times);
    const double bare_median = median(bare_times);
    std::printf(
        "B2 two-pass 640x360 10 s clip, speed 4: job %.3f s, bare %.3f s, ratio %.4f "
        "(goal <= 1.01)\n",
        job_median, bare_median, job_median / bare_median);
    // Subtracts one median from another, not round by round. For example, a job of 4.10 s, a probe
    // of 0.06 s and a bare run of 4.00 s give 1.025 with the probe and 1.01 without it.
    const double probe_median = median(probe_times);
    std::printf("B2 of which the input's alpha probe: %.3f s; ratio without it %.4f\n",
                probe_median, (job_median - probe_median) / bare_median);
    return 0;
}
