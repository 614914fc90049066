#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvo {

// How many times the last pass may run again to bring an output under its size limit.
inline constexpr int max_fitting_runs = 3;

// The video bitrate for the next try when an encode at `current_kbps` came out at
// `actual_bytes` against a limit of `target_bytes`. Only the part of the file that follows
// the video bitrate is scaled: `fixed_bytes` (the audio) stays what it was. A 3 % margin
// sits on top, since the encoder does not hit a bitrate exactly. Never below 1.
std::int64_t fitted_video_kbps(std::int64_t current_kbps, std::int64_t actual_bytes,
                               std::int64_t target_bytes, std::int64_t fixed_bytes);

// The audio bytes named by ffmpeg's closing summary ("video:812kB audio:141kB subtitle:0kB
// ... muxing overhead: 0.5%", "KiB" in newer versions); nothing for any other line.
std::optional<std::int64_t> audio_bytes_from_summary(std::string_view line);

}  // namespace tarvo
