/*
 * Measures how many bytes of a finished output are colour and how many are alpha, without decoding
 * it. A helper ffmpeg run lists the video packets as text, and each line goes to a reader that
 * keeps running sums. The first line that does not read marks the reader as broken for good, so
 * the caller gets either sums over the whole listing or nothing. The result is to be asked for
 * only once the run has finished.
 */
#include "encode/output_shares.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "core/number_text.h"
#include "encode/command_lines.h"
#include "encode/ffmpeg_job.h"

namespace tarvo {
namespace {

using Clock = std::chrono::steady_clock;

// Larger than any real packet or length; keeps every sum far from overflowing.
constexpr std::int64_t largest_field = std::int64_t{1} << 40;
// Copying packets is quick even for a long clip; a listing that takes longer is given up.
constexpr std::chrono::seconds shares_limit{60};
// The 64-bit block number in front of the alpha in Matroska's block additions.
constexpr std::int64_t block_number_bytes = 8;

// The views point into `line`, so they are good only as long as its text is. An empty line gives
// one empty field.
std::vector<std::string_view> fields_of(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t comma = line.find(',');
        fields.push_back(line.substr(0, comma));
        if (comma == std::string_view::npos) return fields;
        line.remove_prefix(comma + 1);
    }
}

std::optional<std::int64_t> field_value(std::string_view field) {
    const std::optional<std::int64_t> value = parse_whole(field);
    if (!value || *value < 0 || *value > largest_field) return std::nullopt;
    return value;
}

}  // namespace

std::vector<std::string> video_shares_command(const std::filesystem::path& output) {
    return {"ffmpeg", "-v", "error",    "-i", tool_path_text(output), "-map", "0:v", "-c",
            "copy",   "-f", "framecrc", "-"};
}

void VideoSharesReader::read_line(std::string_view line) {
    if (broken_ || line.empty()) return;
    if (line.starts_with("#tb ")) {
        const std::size_t colon = line.find(':');
        const std::size_t slash = line.find('/');
        // A slash before the colon would make the length passed to substr below wrap around.
        if (colon == std::string_view::npos || slash == std::string_view::npos || slash < colon) {
            broken_ = true;
            return;
        }
        const auto num = field_value(line.substr(colon + 1, slash - colon - 1));
        const auto den = field_value(line.substr(slash + 1));
        if (!num || !den || *den == 0) {
            broken_ = true;
            return;
        }
        tb_num_ = *num;
        tb_den_ = *den;
        return;
    }
    if (line.starts_with("#")) return;

    // stream, dts, pts, duration, size, checksum[, F=flags][, S=count, size[, checksum]...]
    const std::vector<std::string_view> fields = fields_of(line);
    const auto duration = fields.size() >= 6 ? field_value(fields[3]) : std::nullopt;
    const auto size = fields.size() >= 6 ? field_value(fields[4]) : std::nullopt;
    if (!duration || !size) {
        broken_ = true;
        return;
    }
    std::int64_t alpha = 0;
    // Flags may stand before the side data, so "S=" is searched for from field 6 on. With "S=1,
    // 1208, 0x1a2b" one size is read, and 1208 - 8 adds 1200 alpha bytes.
    for (std::size_t i = 6; i < fields.size(); ++i) {
        const std::string text = trim(fields[i]);
        if (!text.starts_with("S=")) continue;
        const auto count = field_value(std::string_view(text).substr(2));
        if (!count) {
            broken_ = true;
            return;
        }
        // Each side datum is its size, in newer versions followed by a checksum in hex.
        std::int64_t left = *count;
        for (std::size_t j = i + 1; j < fields.size() && left > 0; ++j) {
            const std::string value = trim(fields[j]);
            if (value.starts_with("0x")) continue;
            const auto bytes = field_value(value);
            if (!bytes) {
                broken_ = true;
                return;
            }
            alpha += std::max<std::int64_t>(*bytes - block_number_bytes, 0);
            --left;
        }
        break;
    }
    // The sums change only after the whole line has read well.
    colour_ += *size;
    alpha_ += alpha;
    duration_ticks_ += *duration;
    ++packets_;
    // Checked after each packet: colour is at most 2^40 before it and a size adds at most 2^40,
    // far inside 64 bits.
    if (colour_ > largest_field || alpha_ > largest_field || duration_ticks_ > largest_field) {
        broken_ = true;
    }
}

std::optional<VideoShares> VideoSharesReader::result() const {
    if (broken_ || packets_ == 0) return std::nullopt;
    VideoShares shares{.colour_bytes = colour_, .alpha_bytes = alpha_, .seconds = 0};
    // Without a "#tb" line the denominator stays 0 and so does the length, while the byte counts
    // still stand. With 1/1000, 5000 ticks give 5 seconds.
    if (tb_den_ > 0) {
        shares.seconds = static_cast<double>(duration_ticks_) * static_cast<double>(tb_num_) /
                         static_cast<double>(tb_den_);
    }
    return shares;
}

std::optional<VideoShares> FFmpegJob::measure_video_shares() {
    VideoSharesReader reader;
    const HelperEnd end = run_helper(
        video_shares_command(settings.output_path),
        [&](std::string_view line) {
            reader.read_line(line);
            return true;
        },
        Clock::now() + shares_limit);
    // A listing cut short would give sums that are too low, so they are dropped.
    if (end != HelperEnd::finished) return std::nullopt;
    return reader.result();
}

}  // namespace tarvo
