#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo {

// What ffprobe says of a file's first video stream. `alpha_mode` is the value of the
// stream's alpha_mode tag, empty when the stream has none.
struct VideoStreamInfo {
    std::string codec_name;
    std::string pix_fmt;
    std::string alpha_mode;
};

// The ffprobe command line that asks for `entries` (a -show_entries list) of the first video
// stream, answered in ffprobe's flat form (read_flat_probe). `tool_path` is the file as a tool
// must be given it (tool_safe_path).
std::vector<std::string> first_video_probe_command(const std::string& entries,
                                                   const std::string& tool_path);

// One entry of ffprobe's flat answer, such as streams.stream.0.codec_name="vp9",
// streams.stream.0.tags.ALPHA_MODE="1" or format.duration="2.000000".
struct ProbeEntry {
    bool of_file = false;  // of the "format" section, not of a stream
    std::string key;       // "codec_name", "duration"; a tag as "TAG:ALPHA_MODE"
    std::string value;     // without its quotes, its escapes undone
};

// The entries of a flat answer in the order ffprobe wrote them, those with a quoted value
// (every entry the probes ask for); lines of any other form (ffprobe's errors on the same
// pipe, pieces of an over-long line) are skipped.
std::vector<ProbeEntry> read_flat_probe(std::string_view output);

// That command asking for codec, pixel format and alpha_mode tag, for callers that run it
// themselves.
std::vector<std::string> video_stream_info_command(const std::string& path);

// The stream's facts among the entries of a flat answer; nothing when they name no video
// stream.
std::optional<VideoStreamInfo> video_stream_info_of(const std::vector<ProbeEntry>& entries);

// Reads the answer of that command; nothing when it names no video stream.
std::optional<VideoStreamInfo> parse_video_stream_info(std::string_view output);

// Runs that command. Nothing when ffprobe cannot be started, fails, names no video stream or
// gives no answer within PROBE_TIME_LIMIT.
std::optional<VideoStreamInfo> ffprobe_get_video_stream_info(const std::string& path);

// Whether frames in this pixel format carry an alpha plane (yuva420p, rgba, gbrap10le, ...).
bool pix_fmt_has_alpha(std::string_view pix_fmt);

// Whether the stream carries transparency: a pixel format with alpha, or VP8/VP9 whose
// alpha lives in a side stream marked by alpha_mode=1.
bool has_alpha(const VideoStreamInfo& info);

// Whether files of these formats, as ffmpeg names them ("matroska,webm", "mov,mp4,m4a,…"),
// give where they end as their duration, so that a late start is counted in (MPEG-TS gives
// the length itself).
bool format_gives_end_as_duration(std::string_view format_names);

}  // namespace tarvo
