#include "encode/size_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/number_text.h"

namespace tarvo {
namespace {

constexpr double fitting_margin = 0.97;

}  // namespace

std::int64_t fitted_video_kbps(std::int64_t current_kbps, std::int64_t actual_bytes,
                               std::int64_t target_bytes, std::int64_t fixed_bytes) {
    const double actual = static_cast<double>(actual_bytes);
    const double target = static_cast<double>(target_bytes);
    const double fixed = static_cast<double>(std::max<std::int64_t>(fixed_bytes, 0));
    // A fixed share as large as the whole file cannot be right; then the file is scaled whole.
    const double share =
        actual > fixed ? (target - fixed) / (actual - fixed) : target / std::max(actual, 1.0);
    const double next = std::floor(static_cast<double>(current_kbps) * share * fitting_margin);
    if (!(next >= 1.0)) return 1;  // also NaN
    // A share of 1 or more (a file within its limit) keeps the bitrate; below the current
    // bitrate the cast is always in range.
    if (next >= static_cast<double>(current_kbps)) return std::max<std::int64_t>(current_kbps, 1);
    return static_cast<std::int64_t>(next);
}

std::optional<std::int64_t> audio_bytes_from_summary(std::string_view line) {
    if (line.find("muxing overhead") == std::string_view::npos) return std::nullopt;
    const std::size_t key = line.find(" audio:");
    if (key == std::string_view::npos) return std::nullopt;
    const std::size_t start = key + 7;
    std::size_t end = start;
    while (end < line.size() && is_ascii_digit(line[end])) ++end;
    const std::string_view unit = line.substr(end);
    if (!unit.starts_with("kB") && !unit.starts_with("KiB")) return std::nullopt;
    const std::optional<std::int64_t> kib = parse_whole(line.substr(start, end - start));
    if (!kib || *kib > std::numeric_limits<std::int64_t>::max() / 1024) return std::nullopt;
    return *kib * 1024;
}

}  // namespace tarvo
