#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace tarvo {

// Video bitrate in kb/s that makes a clip of the given length come out at target_mb MiB,
// after the audio share; never below 200.
std::int64_t compute_video_bitrate_kbps_from_target_mb(double target_mb, double duration_seconds,
                                                       std::int64_t audio_kbps);

// Expected output size in MiB for the given duration and bitrates (negative bitrates add nothing).
double estimate_output_size_mb(double duration_s, std::int64_t video_kbps, std::int64_t audio_kbps);

// Byte count in the largest fitting unit of 1024: "5.0 B", "1.5 KB", "30.0 MB".
std::string human_size_bytes(std::int64_t n);

// Two byte counts as human_size_bytes writes them, with as many more decimals as it takes for
// two different counts not to read the same ("4.004 MB" and "4.000 MB", not "4.0 MB" twice).
std::pair<std::string, std::string> human_sizes_apart(std::int64_t a, std::int64_t b);

// A byte count the file system gave, as a whole number; beyond the 64-bit range it is the
// largest one.
std::int64_t byte_count(std::uintmax_t n);

}  // namespace tarvo
