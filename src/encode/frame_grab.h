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
    std::optional<double> frame_rate = std::nullopt;
    // The decoder that keeps the alpha of a VP8/VP9 stream (see alpha_input_decoder).
    std::optional<std::string> decoder = std::nullopt;
    // A container without an index (MPEG transport and program streams, bare elementary
    // streams), in which a seek before -i lands on a guessed byte and so on another frame or
    // past the only key frame.
    bool seek_after_input = false;
    // The width of a pixel against its height where it is not 1 (anamorphic clips).
    std::optional<double> pixel_aspect = std::nullopt;
    // Seconds from the file's start, where ffmpeg's seek counts from, to the picture's first
    // frame: more than 0 where the sound begins first.
    double picture_start = 0.0;
};

// The ffprobe command line that asks for duration, frame rate, pixel shape, codec, pixel
// format and alpha_mode tag of the first video stream, and for the container's names.
std::vector<std::string> clip_timing_command(const std::filesystem::path& file);

// Reads the key=value answer of that command; nothing when it names no video stream or no
// duration.
std::optional<ClipTiming> parse_clip_timing(std::string_view output);

// Where the frame showing at `seconds` starts, in whole milliseconds rounded down: ffmpeg's
// seek gives the first frame that starts at or after the time it is handed. A time outside
// the clip gives its first or last frame; nearby times share a frame, and so one fetch.
std::int64_t frame_millisecond(const ClipTiming& timing, double seconds);

// The ffmpeg command line that writes the one frame at `ms` of the first video stream as
// a PNG in RGBA to standard output, in the shape it is shown in. The seek is put before -i,
// where ffmpeg jumps to the key frame before and decodes on to the exact time, except in a
// container without an index, which is decoded from its start.
std::vector<std::string> frame_grab_command(const std::filesystem::path& file, std::int64_t ms,
                                            const ClipTiming& timing);

// What went wrong with a finished grab of the frame at `ms`, in the words shown in its
// pane; nothing when it gave a frame.
std::optional<std::string> frame_grab_failure(const CapturedRun& run, std::int64_t ms);

}  // namespace tarvo
