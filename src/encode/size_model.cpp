#include "encode/size_model.h"

#include <algorithm>
#include <cmath>

namespace tarvo {
namespace {

// Shares from this part of their budget up to held_fill_limit are taken as held to it.
constexpr double within_budget_low = 0.95;
// How a share over its budget grows with the bitrate until a second run tells. Along the
// ladder of a noise clip (bench/README.md) the alpha shrank as the power 0.7 to 1.1 over the
// drops of 2 to 5 times that a fitting makes from a run far over its target; a steeper guess
// that overshoots is caught by the next run's fitted exponent, a flatter one that lands far
// under the target is not.
constexpr double first_exponent = 0.75;
constexpr double max_exponent = 2.0;
// The aim lies 3 % under the target: over ladders of real encodes (bench_fit_model, figures in
// bench/README.md) no file whose shares were held to or under their budgets came out more
// than 2.9 % above its prediction. Alpha over its budget strays further, either way, so no
// margin suits it; the second run's fitted exponent is what brings it in.
constexpr double aim_under_target = 0.97;

struct SharePoint {
    double kbps;
    double bytes;
};

double budget_bytes(double kbps, double seconds) { return kbps * 1000.0 / 8.0 * seconds; }

// How far an alpha under its budget, beside a colour held to its budget, follows the bitrate:
// as its power `under_follow_slope` times the part of its budget it took. Planning from the
// colour's first pass, the alpha encoder's quantizer coarsens with the colour's: alphas that
// took 40 % and 53 % of their budgets shrank as the power 0.52 and 0.56 over a halving of the
// bitrate, less over smaller cuts, while small masks stayed put (and particles grew a
// little). Too flat a guess leaves such a file far under its target with nothing to correct
// it; too steep a one lands over it and costs a whole run.
constexpr double under_follow_slope = 0.85;

// One share at `kbps`, from its latest run and, when there is one, the run before. Well under
// its budget it stays put, or, when `under_follows`, follows the bitrate as described above.
double share_at(double kbps, const SharePoint& latest, const SharePoint* earlier, double seconds,
                bool under_follows) {
    if (latest.bytes <= 0 || latest.kbps <= 0) return 0;
    const double fill = budget_fill(latest.bytes, latest.kbps, seconds);
    if (fill < within_budget_low) {
        const double exponent = under_follows ? under_follow_slope * fill : 0.0;
        const double follows = latest.bytes * std::pow(kbps / latest.kbps, exponent);
        return std::min(follows, budget_bytes(kbps, seconds));
    }
    if (fill <= held_fill_limit) return latest.bytes * kbps / latest.kbps;
    double exponent = first_exponent;
    if (earlier && earlier->bytes > 0 && earlier->kbps > 0 && earlier->kbps != latest.kbps) {
        exponent = std::log(latest.bytes / earlier->bytes) / std::log(latest.kbps / earlier->kbps);
        if (!std::isfinite(exponent)) exponent = first_exponent;
        exponent = std::clamp(exponent, 0.0, max_exponent);
    }
    return latest.bytes * std::pow(kbps / latest.kbps, exponent);
}

}  // namespace

double budget_fill(double bytes, double kbps, double seconds) {
    const double budget = budget_bytes(kbps, seconds);
    return budget > 0 ? bytes / budget : 1.0;
}

std::int64_t SizeObservation::total_bytes() const {
    return colour_bytes + alpha_bytes + other_bytes;
}

std::optional<double> predicted_output_bytes(const std::vector<SizeObservation>& seen,
                                             double kbps) {
    if (seen.empty()) return std::nullopt;
    const SizeObservation& latest = seen.back();
    const SizeObservation* earlier = seen.size() > 1 ? &seen[seen.size() - 2] : nullptr;
    const double seconds = std::max(latest.seconds, 0.0);
    const double from = static_cast<double>(latest.video_kbps);
    const auto point = [](double at, std::int64_t bytes) {
        return SharePoint{at, static_cast<double>(bytes)};
    };
    const SharePoint colour = point(from, latest.colour_bytes);
    const SharePoint alpha = point(from, latest.alpha_bytes);
    std::optional<SharePoint> colour_before;
    std::optional<SharePoint> alpha_before;
    if (earlier) {
        const double at = static_cast<double>(earlier->video_kbps);
        colour_before = point(at, earlier->colour_bytes);
        alpha_before = point(at, earlier->alpha_bytes);
    }
    // A colour under its budget is at its finest detail, and so is the alpha planned from it.
    const bool colour_held = budget_fill(colour.bytes, colour.kbps, seconds) >= within_budget_low;
    return share_at(kbps, colour, colour_before ? &*colour_before : nullptr, seconds, false) +
           share_at(kbps, alpha, alpha_before ? &*alpha_before : nullptr, seconds, colour_held) +
           static_cast<double>(std::max<std::int64_t>(latest.other_bytes, 0));
}

std::optional<std::int64_t> modelled_video_kbps(const std::vector<SizeObservation>& seen,
                                                std::int64_t target_bytes) {
    if (seen.empty()) return std::nullopt;
    const SizeObservation& latest = seen.back();
    if (latest.total_bytes() <= target_bytes) return std::max<std::int64_t>(latest.video_kbps, 1);
    const double target = static_cast<double>(target_bytes);
    const double aim = target * aim_under_target;
    const auto predicted = [&](double kbps) { return *predicted_output_bytes(seen, kbps); };
    // The prediction only grows with the bitrate, so the bitrate that meets the aim is found
    // by halving the range between 1 kb/s and the latest bitrate.
    if (latest.video_kbps <= 1 || !(predicted(1.0) <= target)) return std::nullopt;
    double low = 1.0;
    double high = static_cast<double>(latest.video_kbps);
    if (predicted(low) > aim) return 1;
    for (int i = 0; i < 64; ++i) {
        const double mid = 0.5 * (low + high);
        (predicted(mid) <= aim ? low : high) = mid;
    }
    // Below the latest bitrate, which is a 64-bit whole number; the cast stays in range.
    const double next = std::min(std::floor(low), static_cast<double>(latest.video_kbps - 1));
    if (next >= 9.0e18) return latest.video_kbps - 1;
    return std::max<std::int64_t>(static_cast<std::int64_t>(next), 1);
}

}  // namespace tarvo
