#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace tarvo {

// The encoder speeds a conversion may ask for: libvpx's -speed from its slowest, 0, to 8.
inline constexpr std::int64_t lowest_speed = 0;
inline constexpr std::int64_t highest_speed = 8;

struct FrameSize {
    std::int64_t width;
    std::int64_t height;
};

// The parameters of one conversion, fixed when it starts.
struct EncodeSettings {
    std::filesystem::path input_path;
    std::filesystem::path output_path;
    std::int64_t video_kbps;
    std::int64_t audio_kbps;  // 0 or less: no audio in the output
    bool keep_resolution;
    std::optional<FrameSize> resolution_override;
    bool two_pass;
    std::int64_t speed;
    bool row_mt;
};

}  // namespace tarvo
