// B4: how close real two-pass encodes come to their target size with and without fitting,
// and whether the alpha survives. Three 6-second 1280x720 clips with alpha made with lavfi,
// targets 30, 15 and 4 MB (or the targets given as arguments), speed 4.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/media_probe.h"
#include "core/number_text.h"
#include "core/size_math.h"
#include "encode/ffmpeg_job.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::int64_t audio_kbps = 192;

struct ClipKind {
    const char* name;
    const char* graph;
};

// A detailed sprite moving over a transparent frame; detail everywhere under alpha that
// fades softly; detail under a still mask that hides half the frame. The gradients get a
// fixed seed, or every run would encode another clip.
const ClipKind clip_kinds[] = {
    {"sharp-edged sprite",
     "color=c=black@0.0:s=1280x720:r=30:d=6,format=yuva420p[bg];"
     "mandelbrot=s=480x480:r=30,trim=duration=6,format=yuva420p[fg];"
     "[bg][fg]overlay=x='100+t*110':y='120+100*sin(t*2)':format=auto:shortest=1"},
    {"soft moving alpha",
     "testsrc2=s=1280x720:r=30:d=6,format=yuva420p[m];"
     "gradients=s=1280x720:r=30:d=6:c0=black:c1=white:n=2:speed=0.03:seed=1,format=rgba,"
     "extractplanes=r[a];[m][a]alphamerge"},
    {"half-frame alpha",
     "testsrc2=s=1280x720:r=30:d=6,format=yuva420p[m];"
     "color=c=white:s=640x720:r=30:d=6,format=rgba,pad=1280:720:0:0:black,"
     "extractplanes=r[a];[m][a]alphamerge"},
};

struct Outcome {
    std::vector<std::string> tries;
    bool ok = false;
    double ratio = 0;
    int extra_runs = 0;
    double seconds = 0;
};

Outcome encode(const tarvo::EncodeSettings& settings, std::optional<std::int64_t> limit) {
    Outcome outcome;
    tarvo::FFmpegJob job(settings, [&](const std::string& line) {
        if (line.find(" is over the target ") != std::string::npos) {
            ++outcome.extra_runs;
            outcome.tries.push_back(line);
        }
    });
    if (limit) job.set_size_limit(*limit);
    const auto start = Clock::now();
    outcome.ok = job.run();
    outcome.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::error_code ec;
    const auto size = fs::file_size(settings.output_path, ec);
    const double target = limit ? static_cast<double>(*limit) : 0;
    outcome.ratio = ec || target <= 0 ? 0 : static_cast<double>(size) / target;
    return outcome;
}

std::vector<double> targets_from(int argc, char** argv) {
    std::vector<double> targets;
    for (int i = 1; i < argc; ++i) {
        if (const auto mb = tarvo::parse_decimal(argv[i]); mb && *mb > 0) targets.push_back(*mb);
    }
    if (targets.empty()) targets = {30.0, 15.0, 4.0};
    return targets;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<double> targets = targets_from(argc, argv);
    tarvo::test::TempDir work;
    tarvo::test::FakeTools env(std::vector<std::string>{});  // TMPDIR only; real tools on PATH
    tarvo::test::TempDir tmp;
    env.set("TMPDIR", tmp.path().string());

    std::printf("%-19s %6s %6s | %6s %6s %5s | %5s %5s | %7s %7s %7s\n", "clip", "target", "kb/s",
                "plain", "fitted", "extra", "alpha", "check", "plain s", "fit s", "check s");
    bool goals_met = true;
    double plain_total = 0;
    double fitted_total = 0;
    for (const ClipKind& kind : clip_kinds) {
        const fs::path input = tarvo::test::make_clip(
            work / "clip.mkv", kind.graph,
            {"-f", "lavfi", "-i", "sine=f=440:d=6", "-c:v", "ffv1", "-c:a", "flac", "-shortest"});
        const double duration = tarvo::ffprobe_get_duration_and_resolution(input.string()).duration;
        for (const double target_mb : targets) {
            const std::int64_t limit = static_cast<std::int64_t>(target_mb * 1024 * 1024);
            const tarvo::EncodeSettings settings{
                .input_path = input,
                .output_path = work / "out.webm",
                .video_kbps = tarvo::compute_video_bitrate_kbps_from_target_mb(target_mb, duration,
                                                                               audio_kbps),
                .audio_kbps = audio_kbps,
                .keep_resolution = true,
                .resolution_override = std::nullopt,
                .two_pass = true,
                .speed = 4,
                .row_mt = true};

            // The plain run is judged against the same limit, but does not fit.
            Outcome plain = encode(settings, std::nullopt);
            {
                std::error_code ec;
                plain.ratio = static_cast<double>(fs::file_size(settings.output_path, ec)) /
                              static_cast<double>(limit);
            }
            const Outcome fitted = encode(settings, limit);

            tarvo::FFmpegJob checker(settings, [](const std::string&) {});
            const auto check_start = Clock::now();
            const std::optional<bool> transparent = checker.output_has_transparency();
            const double check_s =
                std::chrono::duration<double>(Clock::now() - check_start).count();
            const int alpha_min = tarvo::test::min_decoded_alpha(settings.output_path);

            const bool met = plain.ok && fitted.ok && fitted.ratio <= 1.0 &&
                             (plain.ratio < 0.85 || fitted.ratio >= 0.85) && alpha_min < 255 &&
                             transparent == true;
            goals_met = goals_met && met;
            plain_total += plain.seconds;
            fitted_total += fitted.seconds;
            std::printf("%-19s %4.0fMB %6lld | %5.3fx %5.3fx %5d | %5d %5s | %7.1f %7.1f %7.2f%s\n",
                        kind.name, target_mb, static_cast<long long>(settings.video_kbps),
                        plain.ratio, fitted.ratio, fitted.extra_runs, alpha_min,
                        transparent ? (*transparent ? "kept" : "none") : "-", plain.seconds,
                        fitted.seconds, check_s, met ? "" : "  <- goal missed");
            for (const std::string& line : fitted.tries) std::printf("    %s\n", line.c_str());
            std::fflush(stdout);
        }
    }
    std::printf("B4 time: plain %.1f s, fitted %.1f s, fitting cost %.1f s (+%.0f %%)\n",
                plain_total, fitted_total, fitted_total - plain_total,
                100.0 * (fitted_total - plain_total) / plain_total);
    std::printf("B4 goals (fitted <= 1.00x, >= 0.85x where plain reached it, alpha kept): %s\n",
                goals_met ? "met" : "MISSED");
    return goals_met ? EXIT_SUCCESS : EXIT_FAILURE;
}
