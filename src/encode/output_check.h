#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo {

// Decodes `output` with libvpx-vp9 (ffmpeg's own VP9 decoder drops the alpha side stream)
// and prints the smallest alpha value of each frame as "lavfi.signalstats.YMIN=N". A frame
// decoded without an alpha plane gets an opaque one, so it reads as 255. With `direct`, each
// line is written at once; ffmpeg before 4.4 has no such option and takes the plain form.
std::vector<std::string> transparency_check_command(const std::filesystem::path& output,
                                                    bool direct = true);

// The value of one such line; nothing for every other line.
std::optional<int> alpha_minimum_in_line(std::string_view line);

}  // namespace tarvo
