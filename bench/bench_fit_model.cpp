// How well the size model predicts real encodes, and so how large a margin the fitting needs:
// each clip of fit_clips.cpp is encoded two-pass at a ladder of video bitrates (pass 1 once,
// as the fitting reuses it), its colour and alpha read from the packet listing, and each
// run's size is predicted from every run at a higher bitrate (up to four times higher), and
// from every pair of them. Given the table that an earlier run printed, it reads the sizes
// from there instead of encoding (the model can be changed and judged again in a moment).
// With --encode and clip names it encodes only those, to add their rows to the table.
// Encodes at speed 4, or at the speed of a leading --speed N.
//   bench_fit_model [table | [--speed N] --encode NAME...]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/child_process.h"
#include "core/size_math.h"
#include "encode/command_lines.h"
#include "encode/output_shares.h"
#include "encode/size_model.h"
#include "fit_clips.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using tarvo::SizeObservation;

const std::int64_t ladder[] = {41751, 30000, 20779, 15000, 10000, 7000, 5400, 4000, 2700, 1500};

std::vector<std::string> without_program(const std::vector<std::string>& cmd) {
    return {cmd.begin() + 2, cmd.end()};  // "ffmpeg -y": run_ffmpeg puts its own
}

SizeObservation observe(const fs::path& out, std::int64_t kbps) {
    const tarvo::CapturedRun run = tarvo::run_captured(tarvo::video_shares_command(out));
    tarvo::VideoSharesReader reader;
    std::size_t start = 0;
    while (start < run.out.size()) {
        const std::size_t end = std::min(run.out.find('\n', start), run.out.size());
        reader.read_line(std::string_view(run.out).substr(start, end - start));
        start = end + 1;
    }
    const auto shares = reader.result();
    if (run.status != 0 || !shares) {
        std::fprintf(stderr, "no packet listing for %s\n", out.string().c_str());
        std::exit(EXIT_FAILURE);
    }
    const std::int64_t size = tarvo::byte_count(fs::file_size(out));
    return {kbps, shares->colour_bytes, shares->alpha_bytes,
            size - shares->colour_bytes - shares->alpha_bytes, shares->seconds};
}

double fill(std::int64_t bytes, const SizeObservation& o) {
    return tarvo::budget_fill(static_cast<double>(bytes), static_cast<double>(o.video_kbps),
                              o.seconds);
}

// A run whose shares are at or under their budgets; the others have a share far over it.
bool held(const SizeObservation& o) {
    return fill(o.colour_bytes, o) <= tarvo::held_fill_limit &&
           fill(o.alpha_bytes, o) <= tarvo::held_fill_limit;
}

struct Spread {
    double low = 1e9;
    double high = 0;
    int count = 0;
    // Where the highest came from: the clip and the bitrate predicted from.
    std::string high_from;
    void add(double ratio, const std::string& clip, std::int64_t from_kbps) {
        low = std::min(low, ratio);
        if (ratio > high) high_from = clip + " from " + std::to_string(from_kbps) + " kb/s";
        high = std::max(high, ratio);
        ++count;
    }
};

void print_spread(const char* what, const Spread& s) {
    if (s.count == 0) return;
    std::printf("%-44s %3d predictions, actual / predicted %.3f to %.3f (%s)\n", what, s.count,
                s.low, s.high, s.high_from.c_str());
}

using Ladder = std::vector<SizeObservation>;

void print_row(const std::string& clip, const SizeObservation& o) {
    std::printf("%-19s %6lld | %9lld %9lld %9lld %7lld | %6.3f %6.3f %7.4f\n", clip.c_str(),
                static_cast<long long>(o.video_kbps), static_cast<long long>(o.total_bytes()),
                static_cast<long long>(o.colour_bytes), static_cast<long long>(o.alpha_bytes),
                static_cast<long long>(o.other_bytes), fill(o.colour_bytes, o),
                fill(o.alpha_bytes, o), o.seconds);
    std::fflush(stdout);
}

// The runs of every clip, or of those named, from the highest bitrate down, encoded now.
std::vector<std::pair<std::string, Ladder>> encode_ladders(const std::vector<std::string>& only,
                                                           int speed) {
    tarvo::test::TempDir work;
    tarvo::test::FakeTools env(std::vector<std::string>{});  // TMPDIR only; real tools on PATH
    tarvo::test::TempDir tmp;
    env.set("TMPDIR", tmp.path().string());
    std::vector<std::pair<std::string, Ladder>> ladders;
    std::vector<tarvo::bench::FitClip> clips = tarvo::bench::fit_clips();
    for (const tarvo::bench::FitClip& clip : tarvo::bench::more_fit_clips()) clips.push_back(clip);
    for (const tarvo::bench::FitClip& clip : clips) {
        if (!only.empty() && std::find(only.begin(), only.end(), clip.name) == only.end()) {
            continue;
        }
        const fs::path input = tarvo::bench::make_fit_clip(clip, work / "clip.mkv");
        const fs::path out = work / "out.webm";
        const auto lines_at = [&](std::int64_t kbps) {
            return tarvo::build_command_lines(tarvo::bench::fit_settings(input, out, kbps, speed),
                                              1, tmp.path(), std::nullopt);
        };
        tarvo::test::run_ffmpeg(without_program(lines_at(ladder[0]).pass1));
        Ladder runs;
        for (const std::int64_t kbps : ladder) {
            tarvo::test::run_ffmpeg(without_program(lines_at(kbps).pass2));
            runs.push_back(observe(out, kbps));
            print_row(clip.name, runs.back());
        }
        fs::remove(out);
        for (const auto& e : fs::directory_iterator(tmp.path())) fs::remove(e.path());
        ladders.emplace_back(clip.name, std::move(runs));
    }
    return ladders;
}

// A share between the ladder's rungs, on a straight line in log-log; beyond its ends, on the
// line of the end segment.
double share_between(const Ladder& runs, double kbps, std::int64_t SizeObservation::*share) {
    std::size_t upper = 0;  // runs[] goes from the highest bitrate down
    while (upper + 2 < runs.size() && static_cast<double>(runs[upper + 1].video_kbps) > kbps) {
        ++upper;
    }
    const SizeObservation& hi = runs[upper];
    const SizeObservation& lo = runs[upper + 1];
    const double y_hi = std::max(1.0, static_cast<double>(hi.*share));
    const double y_lo = std::max(1.0, static_cast<double>(lo.*share));
    const double slope = std::log(y_hi / y_lo) / std::log(static_cast<double>(hi.video_kbps) /
                                                          static_cast<double>(lo.video_kbps));
    return y_hi * std::pow(kbps / static_cast<double>(hi.video_kbps), slope);
}

SizeObservation observed_at(const Ladder& runs, std::int64_t kbps) {
    const double at = static_cast<double>(kbps);
    return {kbps, std::llround(share_between(runs, at, &SizeObservation::colour_bytes)),
            std::llround(share_between(runs, at, &SizeObservation::alpha_bytes)),
            std::llround(share_between(runs, at, &SizeObservation::other_bytes)),
            runs.front().seconds};
}

// The fitting as the job runs it, against sizes read off the ladder: for each target, the
// plain run at the bitrate the window computes, then up to three extra runs at the bitrates
// the model chooses. Prints where each lands and how many runs it took.
void simulate_fittings(const std::vector<std::pair<std::string, Ladder>>& ladders) {
    const double targets_mb[] = {2, 3, 4, 6, 8, 10, 12, 15, 20, 25, 30};
    int cases = 0;
    int within_one = 0;
    int over = 0;
    int low = 0;
    std::printf("\nsimulated fittings (sizes between rungs interpolated in log-log)\n");
    for (const auto& [clip, runs] : ladders) {
        if (runs.size() < 2) continue;
        std::printf("%-19s", clip.c_str());
        for (const double mb : targets_mb) {
            const auto target = static_cast<std::int64_t>(mb * 1024 * 1024);
            const std::int64_t plain_kbps = tarvo::compute_video_bitrate_kbps_from_target_mb(
                mb, runs.front().seconds, tarvo::bench::fit_audio_kbps);
            if (plain_kbps < 1) continue;
            std::vector<SizeObservation> seen = {observed_at(runs, plain_kbps)};
            const double plain = static_cast<double>(seen.back().total_bytes()) / target;
            int extra = 0;
            bool failed = false;
            while (seen.back().total_bytes() > target && extra < 3) {
                const auto next = tarvo::modelled_video_kbps(seen, target);
                if (!next) {
                    failed = true;
                    break;
                }
                seen.push_back(observed_at(runs, *next));
                ++extra;
            }
            const double ratio = static_cast<double>(seen.back().total_bytes()) / target;
            ++cases;
            within_one += extra <= 1;
            over += failed || ratio > 1.0;
            low += plain >= 0.9 && ratio < 0.9;
            std::printf(" %gMB %.2f>%.2f/%d%s", mb, plain, ratio, extra, failed ? "!" : "");
        }
        std::printf("\n");
    }
    std::printf("%d cases: %d with at most one extra run, %d over or failed, %d under 0.90x\n",
                cases, within_one, over, low);
}

// The same, from a table printed before: "clip kb/s | file colour alpha other | ... seconds".
std::vector<std::pair<std::string, Ladder>> read_ladders(const char* table) {
    std::ifstream in(table);
    std::vector<std::pair<std::string, Ladder>> ladders;
    for (std::string line; std::getline(in, line);) {
        const std::size_t bar1 = line.find('|');
        const std::size_t bar2 = line.find('|', bar1 + 1);
        if (bar1 == std::string::npos || bar2 == std::string::npos) continue;
        std::string head = line.substr(0, bar1);
        head.erase(head.find_last_not_of(' ') + 1);
        const std::size_t split = head.find_last_of(' ');
        if (split == std::string::npos) continue;
        std::string clip = head.substr(0, split);
        clip.erase(clip.find_last_not_of(' ') + 1);
        SizeObservation o;
        long long total = 0;
        double colour_fill = 0;
        double alpha_fill = 0;
        std::istringstream numbers(head.substr(split + 1) + line.substr(bar1 + 1, bar2 - bar1 - 1) +
                                   line.substr(bar2 + 1));
        if (!(numbers >> o.video_kbps >> total >> o.colour_bytes >> o.alpha_bytes >>
              o.other_bytes >> colour_fill >> alpha_fill >> o.seconds)) {
            continue;  // the heading
        }
        if (ladders.empty() || ladders.back().first != clip) ladders.emplace_back(clip, Ladder{});
        ladders.back().second.push_back(o);
        print_row(clip, o);
    }
    return ladders;
}

}  // namespace

int main(int argc, char** argv) {
    const int speed = tarvo::bench::take_speed_option(argc, argv);
    std::printf("%-19s %6s | %9s %9s %9s %7s | %6s %6s %7s\n", "clip", "kb/s", "file", "colour",
                "alpha", "other", "c/bud", "a/bud", "seconds");
    const bool from_table = argc > 1 && std::string_view(argv[1]) != "--encode";
    const auto ladders = from_table
                             ? read_ladders(argv[1])
                             : encode_ladders({argv + std::min(argc, 2), argv + argc}, speed);

    Spread one_held, one_over, two_held, two_over;
    for (const auto& [clip, runs] : ladders) {
        // runs[] goes from the highest bitrate down.
        for (std::size_t to = 0; to < runs.size(); ++to) {
            const auto actual = static_cast<double>(runs[to].total_bytes());
            const auto at = static_cast<double>(runs[to].video_kbps);
            for (std::size_t from = 0; from < to; ++from) {
                if (runs[from].video_kbps > 4 * runs[to].video_kbps) continue;
                const double one = *tarvo::predicted_output_bytes({runs[from]}, at);
                (held(runs[from]) ? one_held : one_over)
                    .add(actual / one, clip, runs[from].video_kbps);
                for (std::size_t first = 0; first < from; ++first) {
                    const double two =
                        *tarvo::predicted_output_bytes({runs[first], runs[from]}, at);
                    (held(runs[from]) ? two_held : two_over)
                        .add(actual / two, clip, runs[from].video_kbps);
                }
            }
        }
    }
    std::printf("\n");
    print_spread("from one run, shares held to their budgets", one_held);
    print_spread("from one run, a share over its budget", one_over);
    print_spread("from two runs, shares held to their budgets", two_held);
    print_spread("from two runs, a share over its budget", two_over);
    std::printf("margin that covers every held prediction: %.1f %%\n",
                100.0 * (1.0 - 1.0 / std::max(one_held.high, two_held.high)));
    simulate_fittings(ladders);
    return EXIT_SUCCESS;
}
