#include "core/size_math.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "core/number_text.h"

namespace tarvo {

std::int64_t compute_video_bitrate_kbps_from_target_mb(double target_mb, double duration_seconds,
                                                       std::int64_t audio_kbps) {
    const double target_bits = target_mb * 1024.0 * 1024.0 * 8.0;
    const double divisor = std::max(1.0, duration_seconds);
    const double bits_per_second = target_bits / divisor;
    // Saturate rather than overflow for absurd audio bitrates; the result is floored at 200 anyway.
    const std::int64_t audio_kbps_clamped =
        std::clamp<std::int64_t>(audio_kbps, 0, std::numeric_limits<std::int64_t>::max() / 1000);
    const std::int64_t audio_bps = audio_kbps_clamped * 1000;
    const double video_bps = bits_per_second - static_cast<double>(audio_bps);
    const double kbps = std::trunc(video_bps / 1000.0);
    // A quotient beyond the 64-bit range (or NaN from a NaN input) must not be cast directly.
    if (!(kbps < 9.2e18)) {
        return std::isnan(kbps) ? 200 : std::numeric_limits<std::int64_t>::max();
    }
    return std::max<std::int64_t>(200, static_cast<std::int64_t>(std::max(kbps, -9.2e18)));
}

double estimate_output_size_mb(double duration_s, std::int64_t video_kbps,
                               std::int64_t audio_kbps) {
    const std::int64_t video = std::max<std::int64_t>(video_kbps, 0);
    const std::int64_t audio = std::max<std::int64_t>(audio_kbps, 0);
    // Whole numbers while they fit, so that every rate a field can name is counted exactly.
    std::int64_t total_kbps = 0;
    std::int64_t total_bps = 0;
    const bool fits = !__builtin_add_overflow(video, audio, &total_kbps) &&
                      !__builtin_mul_overflow(total_kbps, std::int64_t{1000}, &total_bps);
    const double rate = fits ? static_cast<double>(total_bps)
                             : (static_cast<double>(video) + static_cast<double>(audio)) * 1000.0;
    const double total_bits = rate * duration_s;
    return total_bits / 8.0 / 1024.0 / 1024.0;
}

namespace {

std::string human_size_with(std::int64_t n, int decimals) {
    static constexpr std::array<const char*, 5> units = {"B", "KB", "MB", "GB", "TB"};
    double value = static_cast<double>(n);
    for (const char* unit : units) {
        if (std::fabs(value) < 1024.0) return fixed_text(value, decimals) + " " + unit;
        value /= 1024.0;
    }
    return fixed_text(value, decimals) + " PB";
}

}  // namespace

std::string human_size_bytes(std::int64_t n) { return human_size_with(n, 1); }

std::pair<std::string, std::string> human_sizes_apart(std::int64_t a, std::int64_t b) {
    // A unit of 1024^k bytes tells every byte apart with 3k + 1 decimals at the most; beyond
    // a double's digits (petabytes) only the byte counts themselves do.
    for (int decimals = 1; decimals <= 13; ++decimals) {
        std::string a_text = human_size_with(a, decimals);
        std::string b_text = human_size_with(b, decimals);
        if (a == b || a_text != b_text) return {std::move(a_text), std::move(b_text)};
    }
    return {whole_text(a) + " B", whole_text(b) + " B"};
}

std::int64_t byte_count(std::uintmax_t n) {
    return static_cast<std::int64_t>(
        std::min<std::uintmax_t>(n, std::numeric_limits<std::int64_t>::max()));
}

}  // namespace tarvo
