#include "core/encode_progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/number_text.h"
#include "core/stream_info.h"

namespace tarvo {
namespace {

// The value after "key" up to the next blank, or nothing when the key is absent.
std::optional<std::string_view> field(std::string_view line, std::string_view key) {
    std::size_t pos = 0;
    while ((pos = line.find(key, pos)) != std::string_view::npos) {
        // Only a whole key counts: "xtime=" is not "time=".
        if (pos == 0 || line[pos - 1] == ' ') {
            std::size_t start = pos + key.size();
            while (start < line.size() && line[start] == ' ') ++start;
            // ffmpeg pads its values, so "frame=  120 fps=30" gives "120". A value that ends the
            // line has no blank after it and runs to the end.
            const std::size_t end = line.find(' ', start);
            return line.substr(start, end == std::string_view::npos ? end : end - start);
        }
        // Steps past the rejected match; searching from the same place would find it for ever.
        pos += key.size();
    }
    return std::nullopt;
}

bool is_progress_line(std::string_view line) {
    // ffmpeg's status line starts with "frame=" (video) or "size=" (audio only).
    return line.starts_with("frame=") || line.starts_with("size=");
}

}  // namespace

// Gives seconds, or nothing for text of any other shape: "00:01:30.50" becomes 0 + 60 + 30.5 =
// 90.5, while "N/A" has no colon and a leading minus fails the digit check.
std::optional<double> parse_clock_time(std::string_view text) {
    // Hours may have any number of digits; minutes and seconds two each.
    const std::size_t c1 = text.find(':');
    if (c1 == std::string_view::npos || c1 == 0) return std::nullopt;
    const std::size_t c2 = text.find(':', c1 + 1);
    if (c2 == std::string_view::npos || c2 != c1 + 3) return std::nullopt;
    const std::string_view h = text.substr(0, c1);
    const std::string_view m = text.substr(c1 + 1, 2);
    const std::string_view s = text.substr(c2 + 1);
    if (h.size() > 9 || !std::all_of(h.begin(), h.end(), is_ascii_digit)) return std::nullopt;
    if (!std::all_of(m.begin(), m.end(), is_ascii_digit)) return std::nullopt;
    if (s.size() < 2 || !is_ascii_digit(s[0]) || !is_ascii_digit(s[1])) return std::nullopt;
    // A fraction is optional, but a point needs at least one digit after it: "30" and "30.5" pass,
    // "30." does not.
    if (s.size() > 2 &&
        (s[2] != '.' || s.size() == 3 || !std::all_of(s.begin() + 3, s.end(), is_ascii_digit))) {
        return std::nullopt;
    }
    const auto hours = parse_whole(h);
    const auto minutes = parse_whole(m);
    const auto seconds = parse_decimal(s);
    if (!hours || !minutes || !seconds || *minutes > 59 || *seconds >= 60.0) return std::nullopt;
    return static_cast<double>(*hours) * 3600.0 + static_cast<double>(*minutes) * 60.0 + *seconds;
}

std::string clock_text(double seconds) {
    // Rounded before it is split, so 59.6 becomes 60 and reads "1:00", never "0:60". The upper
    // bound is 100000 hours.
    const auto total = static_cast<long long>(std::llround(clamped(seconds, 0.0, 3.6e8)));
    const long long h = total / 3600;
    const long long m = (total / 60) % 60;
    const long long s = total % 60;
    char buf[48];
    if (h > 0) {
        std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", h, m, s);
    } else {
        std::snprintf(buf, sizeof buf, "%lld:%02lld", m, s);
    }
    return buf;
}

namespace {

constexpr std::string_view first_input_stream = "Stream #0:";

// N of a line that starts with "Stream #0:N" ("Stream #0:1[0x2](und): Video: ...").
std::optional<long long> stream_number(std::string_view line) {
    const std::string_view rest = line.substr(first_input_stream.size());
    std::size_t digits = 0;
    while (digits < rest.size() && is_ascii_digit(rest[digits])) ++digits;
    return parse_whole(rest.substr(0, digits));
}

}  // namespace

void EncodeProgress::read_input_stream(std::string_view line) {
    if (line.find(": Video: ") == std::string_view::npos) return;
    // "..., 640x360, 9991 kb/s, SAR 1:1 DAR 16:9, 30 fps, 30 tbr, 15360 tbn (default)";
    // without an average rate only the base rate ("1k tbr", in thousands where it is a
    // whole number of them) is written.
    std::size_t end = line.find(" fps,");
    if (end == std::string_view::npos) end = line.find(" tbr,");
    if (end == std::string_view::npos) return;
    const std::size_t start = line.rfind(", ", end);
    if (start == std::string_view::npos) return;
    std::string_view rate = line.substr(start + 2, end - start - 2);
    const bool thousands = rate.ends_with('k');
    if (thousands) rate.remove_suffix(1);
    std::optional<double> fps = parse_decimal(rate);
    if (!fps || *fps <= 0.0) return;
    if (thousands) *fps *= 1000;
    // The first one counts until the mapping names another.
    if (!input_fps_) input_fps_ = fps;
    if (const auto number = stream_number(line)) video_fps_.emplace_back(*number, *fps);
}

// "  Stream #0:1 -> #0:0 (ffv1 (native) -> vp9 (libvpx-vp9))": the first line that names a
// video stream of the first input names the one encoded.
void EncodeProgress::read_mapping(std::string_view line) {
    if (mapped_) return;
    const auto number = stream_number(line);
    for (const auto& [stream, fps] : video_fps_) {
        if (number && stream == *number) {
            input_fps_ = fps;
            mapped_ = true;
            return;
        }
    }
}

EncodeProgress::EncodeProgress(std::string input, std::string output)
    : input_name_(std::move(input)), output_name_(std::move(output)) {}

void EncodeProgress::start_child(std::string_view command) {
    duration_.reset();
    input_fps_.reset();
    video_fps_.clear();
    in_first_input_ = false;
    in_mapping_ = false;
    mapped_ = false;
    fraction_.reset();
    seconds_left_.reset();
    // The "$ " line is not quoted, so the input path could hold anything; the pass
    // options come after the video options, which come after the input.
    std::size_t options = command.find(" -auto-alt-ref 0 -speed ");
    if (options == std::string_view::npos) options = 0;
    const std::string_view rest = command.substr(options);
    const bool pass1 = rest.find(" -pass 1 -passlogfile ") != std::string_view::npos;
    const bool pass2 = rest.find(" -pass 2 -passlogfile ") != std::string_view::npos;
    const std::size_t first1 = rest.find(" -pass 1 -passlogfile ");
    const std::size_t first2 = rest.find(" -pass 2 -passlogfile ");
    first_pass_ = false;
    if (fitting_try_ > 0) {
        phase_ = "Fitting " + std::to_string(fitting_try_) + " of 3";
    } else if (pass1 && (!pass2 || first1 < first2)) {
        phase_ = "Pass 1 of 2";
        first_pass_ = true;
    } else if (pass2) {
        phase_ = "Pass 2 of 2";
    } else {
        phase_ = "Encoding";
    }
    // A first pass writes into the null device.
    names_ = BannerNames(input_name_, first_pass_ ? std::string_view() : output_name_);
}

bool EncodeProgress::feed(std::string_view line) {
    if (line.starts_with("$ ")) {
        start_child(line.substr(2));
        return true;
    }
    // The job announces each extra run of the size fitting before it starts it.
    if (line.starts_with("Output ") &&
        line.find(" is over the target ") != std::string_view::npos) {
        const std::size_t at = line.rfind("(try ");
        if (at != std::string_view::npos) {
            const auto n = parse_whole(line.substr(at + 5, line.find(' ', at + 5) - (at + 5)));
            if (n && *n > 0 && *n < 100) fitting_try_ = static_cast<int>(*n);
        }
        return false;
    }
    // A name's later lines ("…, from 'clip\n  Duration: 00:00:00.20, b.mkv':") are no lines
    // of ffmpeg's own.
    if (names_.continues_a_name(line)) return false;
    if (line.starts_with("Input #")) {
        in_first_input_ = line.starts_with("Input #0,");
        // ffmpeg's clock begins at 0 whatever the clip's first timestamp. A piece of a longer
        // line (a clip's tag past the splitter's limit) can end right after "Input #0,".
        if (in_first_input_) {
            duration_is_end_ =
                format_gives_end_as_duration(line.substr(std::min<std::size_t>(10, line.size())));
        }
        return false;
    }
    if (line.starts_with("Output #") || line.starts_with("Stream mapping:")) {
        in_first_input_ = false;
        in_mapping_ = line.starts_with("Stream mapping:");
        return false;
    }
    const std::string_view trimmed =
        line.substr(std::min(line.find_first_not_of(' '), line.size()));
    if (in_first_input_ && trimmed.starts_with(first_input_stream)) {
        read_input_stream(trimmed);
        return false;
    }
    if (in_mapping_) {
        in_mapping_ = trimmed.starts_with("Stream #");
        if (trimmed.starts_with(first_input_stream)) read_mapping(trimmed);
        if (in_mapping_) return false;
    }
    if (trimmed.starts_with("Duration:")) {
        // Only the first input's banner counts; later "Duration:" lines belong to other inputs.
        if (duration_) return false;
        std::string_view value = trimmed.substr(9);
        value = value.substr(std::min(value.find_first_not_of(' '), value.size()));
        value = value.substr(0, value.find(','));
        auto d = parse_clock_time(value);
        if (d && duration_is_end_) {
            if (const std::size_t at = trimmed.find(", start: "); at != std::string_view::npos) {
                std::string_view start = trimmed.substr(at + 9);
                start = start.substr(0, start.find(','));
                if (const auto s = parse_decimal(start); s && *s > 0.0 && *s < *d) *d -= *s;
            }
        }
        if (d && *d > 0.0) duration_ = d;
        return false;
    }
    if (!is_progress_line(line)) return false;
    const auto time_field = field(line, "time=");
    if (!time_field) return false;
    const auto time = parse_clock_time(*time_field);
    const auto old_fraction = fraction_;
    const auto old_left = seconds_left_;
    fraction_.reset();
    seconds_left_.reset();
    const auto changed = [&] { return old_fraction != fraction_ || old_left != seconds_left_; };
    if (!duration_) return changed();

    const auto number = [&](std::string_view key) -> std::optional<double> {
        const auto text = field(line, key);
        return text ? parse_decimal(*text) : std::nullopt;
    };
    const std::optional<double> frame = number("frame=");
    const std::optional<double> encode_fps = number("fps=");
    const std::optional<double> total_frames =
        input_fps_ ? std::optional<double>(*duration_ * *input_fps_) : std::nullopt;
    // Frames left at the encoder's own rate, where the media clock says nothing.
    const auto left_by_frames = [&]() -> std::optional<double> {
        if (!frame || !total_frames || !encode_fps || *encode_fps <= 0.0) return std::nullopt;
        return std::max(0.0, *total_frames - *frame) / *encode_fps;
    };

    // Well past its stated length (two files joined, say), the clip is longer than its
    // banner says, and what share of it is done is not known; a last frame that ends a little
    // after the stated end still reads as 100 %.
    const auto past_the_end = [](double done, double whole) { return done > whole * 1.05 + 0.5; };
    if (time && *time > 0.0) {
        if (past_the_end(*time, *duration_)) return changed();
        fraction_ = std::clamp(*time / *duration_, 0.0, 1.0);
        std::optional<double> speed;
        if (const auto speed_field = field(line, "speed=");
            speed_field && speed_field->ends_with('x')) {
            speed = parse_decimal(speed_field->substr(0, speed_field->size() - 1));
        }
        if (speed && *speed > 0.0) {
            seconds_left_ = std::max(0.0, *duration_ - *time) / *speed;
        } else {
            seconds_left_ = left_by_frames();
        }
    } else if (first_pass_ && time && frame && total_frames && *total_frames > 0.0 &&
               !past_the_end(*frame / *input_fps_, *duration_)) {
        // The clock of a first pass stands at zero while frames go through. Another run's
        // stands there only while the encoder holds its first frames back, and counting
        // those would put the share above what the clock shows once it moves.
        fraction_ = std::clamp(*frame / *total_frames, 0.0, 1.0);
        seconds_left_ = left_by_frames();
    }
    return changed();
}

// Sets the full share whatever the last status line said, and drops the estimate so that text()
// shows no time left.
void EncodeProgress::complete() {
    fraction_ = 1.0;
    seconds_left_.reset();
}

std::string EncodeProgress::phase_and_share() const {
    std::string out = phase_;
    if (fraction_) {
        // Rounded down, so 0.999 shows 99% and 100% appears only when the share is full.
        const auto percent = static_cast<int>(std::floor(*fraction_ * 100.0));
        out += " \u00b7 " + std::to_string(percent) + "%";
    }
    return out;
}

std::string EncodeProgress::text() const {
    std::string out = phase_and_share();
    if (fraction_ && seconds_left_) out += " \u00b7 " + clock_text(*seconds_left_) + " left";
    return out;
}

}  // namespace tarvo
