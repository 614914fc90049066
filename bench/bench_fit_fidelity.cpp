// B4: how close real two-pass encodes come to their target size with and without fitting,
// how many extra runs and how much time the fitting takes, and whether the alpha survives.
// The four clips of fit_clips.cpp, each at its own targets (or at the targets given as
// arguments), speed 4; with --more, the further clips of more_fit_clips() instead; with
// --input, a clip of one's own at the targets given. A leading --speed N encodes at speed N.
//   bench_fit_fidelity [--speed N] [--more | --input FILE] [target MB ...]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/media_probe.h"
#include "core/number_text.h"
#include "core/size_math.h"
#include "encode/ffmpeg_job.h"
#include "fit_clips.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// What one call of encode() yields. tries keeps the job's own log lines about runs that came out
// too big, one for each counted in extra_runs. A ratio of 0 stands for "not judged": either no
// limit was given or the output's size could not be read.
struct Outcome {
    std::vector<std::string> tries;
    bool ok = false;
    double ratio = 0;
    int extra_runs = 0;
    double seconds = 0;
};

// Runs one job to its end and reads the size of the file it leaves at settings.output_path, so a
// second call with the same settings replaces what the first one measured.
Outcome encode(const tarvo::EncodeSettings& settings, std::optional<std::int64_t> limit) {
    Outcome outcome;
    tarvo::FFmpegJob job(settings, [&](const std::string& line) {
        // Extra runs are counted from the wording of the job's log line, so this text has to
        // change together with that message, or the count stays at 0.
        if (line.find(" is over the target ") != std::string::npos) {
            ++outcome.extra_runs;
            outcome.tries.push_back(line);
        }
    });
    if (limit) job.set_size_limit(*limit);
    const auto start = Clock::now();
    outcome.ok = job.run();
    // This covers the whole job, extra runs included, which is what makes the difference between
    // the two totals in main the price of fitting.
    outcome.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::error_code ec;
    const auto size = fs::file_size(settings.output_path, ec);
    const double target = limit ? static_cast<double>(*limit) : 0;
    // With a limit of 15 MB, which is 15728640 bytes, a file of 14155776 bytes gives 0.9.
    outcome.ratio = ec || target <= 0 ? 0 : static_cast<double>(size) / target;
    return outcome;
}

// Reading starts at index 1, as if argv[0] were the program's name. Arguments that don't parse as
// a number, and those not above zero, are dropped without a message.
std::vector<double> targets_from(int argc, char** argv) {
    std::vector<double> targets;
    for (int i = 1; i < argc; ++i) {
        if (const auto mb = tarvo::parse_decimal(argv[i]); mb && *mb > 0) targets.push_back(*mb);
    }
    return targets;
}

}  // namespace

int main(int argc, char** argv) {
    const int speed = tarvo::bench::take_speed_option(argc, argv);
    const bool more = argc > 1 && std::string_view(argv[1]) == "--more";
    const bool own = argc > 2 && std::string_view(argv[1]) == "--input";
    const int skipped = own ? 2 : more ? 1 : 0;
    // The shift puts the last skipped argument in the place of the program's name. With "--input
    // a.mov 8 4", argc is 5 and skipped is 2, so targets_from sees three entries, passes over
    // a.mov and returns 8 and 4.
    const std::vector<double> given_targets = targets_from(argc - skipped, argv + skipped);
    if (own && given_targets.empty()) {
        std::fprintf(stderr, "bench_fit_fidelity --input FILE: give one or more targets in MB\n");
        return EXIT_FAILURE;
    }
    // Cut to the 19 characters of the table's first column. The string needs a name of its own
    // because own_clip keeps only the pointer from c_str().
    const std::string own_name = own ? fs::path(argv[2]).stem().string().substr(0, 19) : "";
    const std::vector<tarvo::bench::FitClip> own_clip = {{own_name.c_str(), "", {}}};
    tarvo::test::TempDir work;
    tarvo::test::FakeTools env(std::vector<std::string>{});  // TMPDIR only; real tools on PATH
    tarvo::test::TempDir tmp;
    env.set("TMPDIR", tmp.path().string());

    std::printf("two-pass at speed %d\n", speed);
    std::printf("%-19s %6s %6s | %6s %6s %5s | %5s %5s | %7s %7s %7s\n", "clip", "target", "kb/s",
                "plain", "fitted", "extra", "alpha", "check", "plain s", "fit s", "check s");
    bool goals_met = true;
    int cases = 0;
    int at_most_one_run = 0;
    double plain_total = 0;
    double fitted_total = 0;
    for (const tarvo::bench::FitClip& clip : own    ? own_clip
                                             : more ? tarvo::bench::more_fit_clips()
                                                    : tarvo::bench::fit_clips()) {
        const fs::path input =
            own ? fs::path(argv[2]) : tarvo::bench::make_fit_clip(clip, work / "clip.mkv");
        // The length is probed from the file itself rather than assumed, since the bitrate for a
        // target is worked out from it.
        const double duration = tarvo::ffprobe_get_duration_and_resolution(input.string()).duration;
        for (const double target_mb : given_targets.empty() ? clip.targets_mb : given_targets) {
            // Targets count 1024 * 1024 bytes to the MB, and both runs of a case are measured
            // against this one figure.
            const std::int64_t limit = static_cast<std::int64_t>(target_mb * 1024 * 1024);
            const tarvo::EncodeSettings settings =
                tarvo::bench::fit_settings(input, work / "out.webm",
                                           tarvo::compute_video_bitrate_kbps_from_target_mb(
                                               target_mb, duration, tarvo::bench::fit_audio_kbps),
                                           speed);

            // The plain run is judged against the same limit, but does not fit.
            Outcome plain = encode(settings, std::nullopt);
            {
                // encode() had no limit to divide by and left the ratio at 0, so it is filled in
                // here. This has to come before the fitted run, which writes to the same output
                // path.
                std::error_code ec;
                plain.ratio = static_cast<double>(fs::file_size(settings.output_path, ec)) /
                              static_cast<double>(limit);
            }
            const Outcome fitted = encode(settings, limit);

            // This job is never run. It serves only to ask about the file already at the output
            // path, which by now is the fitted one, and the time it takes is added to neither
            // total.
            tarvo::FFmpegJob checker(settings, [](const std::string&) {});
            const auto check_start = Clock::now();
            const std::optional<bool> transparent = checker.output_has_transparency();
            const double check_s =
                std::chrono::duration<double>(Clock::now() - check_start).count();
            const int alpha_min = tarvo::test::min_decoded_alpha(settings.output_path);

            // The 0.90 floor binds only where the plain run reached it: plain 0.70 with fitted
            // 0.70 passes, plain 1.20 with fitted 0.85 does not. An alpha minimum of 255 would
            // mean that no pixel is see-through any more, and an empty answer from the
            // transparency check counts as a miss.
            const bool met = plain.ok && fitted.ok && fitted.ratio <= 1.0 &&
                             (plain.ratio < 0.90 || fitted.ratio >= 0.90) && alpha_min < 255 &&
                             transparent == true;
            goals_met = goals_met && met;
            ++cases;
            if (fitted.extra_runs <= 1) ++at_most_one_run;
            plain_total += plain.seconds;
            fitted_total += fitted.seconds;
            std::printf("%-19s %4gMB %6lld | %5.3fx %5.3fx %5d | %5d %5s | %7.1f %7.1f %7.2f%s\n",
                        clip.name, target_mb, static_cast<long long>(settings.video_kbps),
                        plain.ratio, fitted.ratio, fitted.extra_runs, alpha_min,
                        transparent ? (*transparent ? "kept" : "none") : "-", plain.seconds,
                        fitted.seconds, check_s, met ? "" : "  <- goal missed");
            for (const std::string& line : fitted.tries) std::printf("    %s\n", line.c_str());
            // A case can take long, so each row is pushed out at once, even into a pipe or a file.
            std::fflush(stdout);
        }
    }
    // The cost is taken over the sums, so long cases weigh more than short ones: 200 s plain
    // against 212 s fitted gives 6 %.
    const double cost = 100.0 * (fitted_total - plain_total) / plain_total;
    // Eight in ten, kept in whole numbers to avoid rounding. The default clips make 10 cases and
    // need 8; 12 cases would need 10, as 90 is less than 96.
    const bool runs_met = 10 * at_most_one_run >= 8 * cases;
    const bool time_met = cost <= 10.0;
    std::printf(
        "B4 time: plain %.1f s, fitted %.1f s, fitting cost %.1f s (+%.0f %%, goal <= +10 %%)\n",
        plain_total, fitted_total, fitted_total - plain_total, cost);
    std::printf("B4 at most one extra run: %d of %d cases (goal >= 8 of 10)\n", at_most_one_run,
                cases);
    std::printf(
        "B4 goals (fitted <= 1.00x, >= 0.90x where plain reached 0.90x, alpha kept): %s; "
        "extra runs: %s; time: %s\n",
        goals_met ? "met" : "MISSED", runs_met ? "met" : "MISSED", time_met ? "met" : "MISSED");
    return goals_met && runs_met && time_met ? EXIT_SUCCESS : EXIT_FAILURE;
}
