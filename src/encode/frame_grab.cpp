#include "encode/frame_grab.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/encode_progress.h"
#include "core/number_text.h"
#include "core/stream_info.h"
#include "core/tool_path.h"
#include "encode/command_lines.h"

namespace tarvo {
namespace {

// "30000/1001" (by `separator`) as a number; nothing unless both parts read and are above 0.
// A text without the separator is its own number over 1.
std::optional<double> positive_ratio(std::string_view text, char separator) {
    const std::size_t at = text.find(separator);
    const std::optional<double> num = parse_decimal(text.substr(0, at));
    const std::optional<double> den =
        at == std::string_view::npos ? 1.0 : parse_decimal(text.substr(at + 1));
    if (!num || !den || *num <= 0.0 || *den <= 0.0) return std::nullopt;
    return *num / *den;
}

std::int64_t picture_start_ms(const ClipTiming& timing) {
    // Rounded down as the frame's own start is, so that the seek never passes the frame.
    return static_cast<std::int64_t>(std::floor(timing.picture_start * 1000 + 1e-6));
}

std::string seconds_text(std::int64_t ms) { return fixed_text(static_cast<double>(ms) / 1000, 3); }

// "2:1" as 2; nothing for "1:1", "0:1", "N/A" or anything unreadable.
std::optional<double> pixel_aspect(std::string_view text) {
    if (text.find(':') == std::string_view::npos) return std::nullopt;
    const std::optional<double> aspect = positive_ratio(text, ':');
    // Beyond these a header is broken; the frame is shown as it is stored.
    if (!aspect || *aspect == 1.0 || *aspect < 0.01 || *aspect > 100.0) return std::nullopt;
    return aspect;
}

// ffmpeg's names of the containers it can only seek in by guessing a byte position.
bool has_no_index(std::string_view format_names) {
    static constexpr std::array<std::string_view, 6> unindexed = {"mpegts", "mpeg", "mpegvideo",
                                                                  "h264",   "hevc", "m4v"};
    while (!format_names.empty()) {
        const std::size_t comma = format_names.find(',');
        const std::string_view name = format_names.substr(0, comma);
        if (std::find(unindexed.begin(), unindexed.end(), name) != unindexed.end()) return true;
        if (comma == std::string_view::npos) break;
        format_names.remove_prefix(comma + 1);
    }
    return false;
}

}  // namespace

std::vector<std::string> clip_timing_command(const std::filesystem::path& file) {
    return first_video_probe_command(
        "stream=codec_name,pix_fmt,avg_frame_rate,r_frame_rate,sample_aspect_ratio,start_time,"
        "duration:stream_tags=alpha_mode,duration:format=start_time,duration,format_name",
        tool_path_text(file));
}

std::optional<ClipTiming> parse_clip_timing(std::string_view output) {
    const std::vector<ProbeEntry> entries = read_flat_probe(output);
    const std::optional<VideoStreamInfo> info = video_stream_info_of(entries);
    if (!info) return std::nullopt;
    // The stream's own duration comes first; a container that keeps none (Matroska) says
    // "N/A" there and gives the file's duration after it. ffprobe writes the stream's entries
    // before the file's.
    std::optional<double> duration;
    std::optional<double> rate;
    std::optional<double> aspect;
    std::optional<double> stream_start;
    std::optional<double> file_start;
    bool no_index = false;
    bool duration_of_file = false;
    bool file_gives_end = false;
    bool matroska = false;
    std::optional<double> track_end;
    for (const ProbeEntry& entry : entries) {
        const std::string_view key = entry.key;
        const std::string& value = entry.value;
        const bool in_file = entry.of_file;
        if (key == "duration" && !duration) {
            const std::optional<double> seconds = parse_decimal(value);
            // Beyond a billion seconds a duration is a broken header, not a clip.
            if (seconds && *seconds >= 0.0 && *seconds <= 1e9) {
                duration = seconds;
                duration_of_file = in_file;
            }
        } else if (equals_ignoring_case(key, "TAG:DURATION") && !in_file) {
            // Matroska's own track length, "00:00:03.007000000": where the track ends.
            track_end = parse_clock_time(value);
        } else if (key == "start_time") {
            const std::optional<double> seconds = parse_decimal(value);
            if (seconds && std::abs(*seconds) <= 1e9) {
                (in_file ? file_start : stream_start) = seconds;
            }
        } else if (key == "avg_frame_rate") {
            // "0/0" where none is known
            if (const auto average = positive_ratio(value, '/')) rate = average;
        } else if (key == "r_frame_rate" && !rate) {
            // Where no average is known (a 1000 fps clip in Matroska's milliseconds), the
            // base rate still snaps the last time to the last frame.
            rate = positive_ratio(value, '/');
        } else if (key == "sample_aspect_ratio") {
            aspect = pixel_aspect(value);
        } else if (key == "format_name") {
            no_index = has_no_index(value);
            matroska = value.starts_with("matroska,");
            file_gives_end = format_gives_end_as_duration(value);
        }
    }
    // Where the stream keeps no duration, the file's runs on with the sound after the last
    // frame (Opus in a WebM: 3.026 s for 75 frames at 25), which would put the slider's end
    // past the picture; the track's own end says where it stops. (Elsewhere a tag of that
    // name may be one copied from another file.)
    if (duration_of_file && matroska && track_end && *track_end > 0.0 && *track_end <= *duration) {
        duration = track_end;
    }
    if (!duration) return std::nullopt;
    // The picture lasts from its own start to that end; a clip whose timestamps start late
    // would otherwise count its start in its length.
    const std::optional<double> start = stream_start ? stream_start : file_start;
    if (duration_of_file && file_gives_end && start && *start > 0.0 && *start < *duration) {
        *duration -= *start;
    }
    ClipTiming timing{*duration, rate, alpha_input_decoder(*info), no_index, aspect};
    // ffmpeg's seek counts from the file's start, which the sound may set before the picture.
    if (stream_start && file_start && *stream_start > *file_start) {
        timing.picture_start = *stream_start - *file_start;
    }
    return timing;
}

std::int64_t frame_millisecond(const ClipTiming& timing, double seconds) {
    // A hair of slack, so that 0.29 (0.28999...) is not taken for the time before it.
    constexpr double slack = 1e-6;
    double start = clamped(seconds, 0.0, timing.duration);
    const double rate = timing.frame_rate.value_or(0.0);
    const double frames = timing.duration * rate;
    // A rate so high that the clip's frame count overflows leaves no frame to snap to.
    if (timing.frame_rate && std::isfinite(frames)) {
        const double last = std::max(0.0, std::ceil(frames - slack) - 1);
        start = std::min(std::floor(start * rate + slack), last) / rate;
    }
    return static_cast<std::int64_t>(std::floor(start * 1000 + slack));
}

std::vector<std::string> frame_grab_command(const std::filesystem::path& file, std::int64_t ms,
                                            const ClipTiming& timing) {
    std::vector<std::string> cmd = {"ffmpeg", "-v", "error"};
    if (timing.decoder) cmd.insert(cmd.end(), {"-c:v", *timing.decoder});
    // The first frame needs no seek, and a seek to 0 before -i reads no packet at all from
    // a lone image (JPEG, BMP: the image2 demuxer) or an MP3's cover art in ffmpeg 5.1.
    const std::vector<std::string> seek =
        // A seek after the input (MPEG-TS, MPEG-PS, raw streams) counts from the picture's own
        // first frame in ffmpeg 5.1 already; one before it counts from the file's start.
        ms > 0 ? std::vector<std::string>{"-ss", seconds_text(timing.seek_after_input
                                                                  ? ms
                                                                  : ms + picture_start_ms(timing))}
               : std::vector<std::string>{};
    if (!timing.seek_after_input) cmd.insert(cmd.end(), seek.begin(), seek.end());
    const std::vector<std::string> input = ffmpeg_input(tool_path_text(file));
    cmd.insert(cmd.end(), input.begin(), input.end());
    if (timing.seek_after_input) cmd.insert(cmd.end(), seek.begin(), seek.end());
    cmd.insert(cmd.end(), {"-map", "0:v:0"});
    if (timing.pixel_aspect) cmd.insert(cmd.end(), {"-vf", "scale=iw*sar:ih,setsar=1"});
    cmd.insert(cmd.end(),
               {"-frames:v", "1", "-f", "image2pipe", "-vcodec", "png", "-pix_fmt", "rgba", "-"});
    return cmd;
}

std::optional<std::string> frame_grab_failure(const CapturedRun& run, std::int64_t ms) {
    if (run.status != 0) {
        const std::string message = trim(run.err);
        if (!message.empty()) return message;
        return "ffmpeg failed with exit status " + whole_text(run.status);
    }
    if (run.out.empty())
        return "No frame at " + fixed_text(static_cast<double>(ms) / 1000, 2) + " s";
    return std::nullopt;
}

}  // namespace tarvo
