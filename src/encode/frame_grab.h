#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/child_process.h"

namespace tarvo {

// What must be known of a clip before single frames are taken out of it.
struct ClipTiming {
    // Seconds, of the video stream where it says, else of the whole file.
    double duration = 0.0;
    // Frames per second, where the stream says.
    std::optional<double> frame_rate;
    // The decoder that keeps the alpha of a VP8/VP9 stream (see alpha_input_decoder).
    std::optional<std::string> decoder;
};

// The ffprobe command line that asks for duration, frame rate, codec, pixel format and
// alpha_mode tag of the first video stream.
std::vector<std::string> clip_timing_command(const std::filesystem::path& file);

// Reads the key=value answer of that command; nothing when it names no video stream or no
// duration.
std::optional<ClipTiming> parse_clip_timing(std::string_view output);

// Where the frame showing at `seconds` starts, in whole milliseconds rounded down: ffmpeg's
// seek gives the first frame that starts at or after the time it is handed. A time outside
// the clip gives its first or last frame; nearby times share a frame, and so one fetch.
std::int64_t frame_millisecond(const ClipTiming& timing, double seconds);

// The ffmpeg command line that writes the one frame at `ms` of the first video stream as
// a PNG in RGBA to standard output. The seek is put before -i: ffmpeg then jumps to the key
// frame before and decodes on to the exact time.
std::vector<std::string> frame_grab_command(const std::filesystem::path& file, std::int64_t ms,
                                            const std::optional<std::string>& decoder);

// What went wrong with a finished grab of the frame at `ms`, in the words shown in its
// pane; nothing when it gave a frame.
std::optional<std::string> frame_grab_failure(const CapturedRun& run, std::int64_t ms);

}  // namespace tarvo
