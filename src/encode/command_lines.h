#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/stream_info.h"
#include "encode/encode_settings.h"

namespace tarvo {

// Every ffmpeg command line of one run. A one-pass run fills `one_pass`, a two-pass run
// `pass1` and `pass2`; `log_prefix` is taken either way.
struct CommandLines {
    std::filesystem::path log_prefix;
    std::vector<std::string> one_pass;
    std::vector<std::string> pass1;
    std::vector<std::string> pass2;
};

// A path as ffmpeg is given it: in the platform's normal form, with "./" before a relative
// name that ffmpeg would take for an option or a protocol.
std::string tool_path_text(const std::filesystem::path& path);

// "scale={w}:{h}" when the settings ask for a frame size, nothing otherwise.
std::optional<std::string> scale_filter(const EncodeSettings& settings);

// `temp_dir` joined with "tarvo_pass_{seconds}_{stem of input_path}", the stem cut short so
// that the name holds at most 240 bytes.
std::filesystem::path pass_log_prefix(const std::filesystem::path& temp_dir, std::int64_t seconds,
                                      const std::filesystem::path& input_path);

// The statistics file that ffmpeg makes from the prefix for the video, the first output stream.
std::filesystem::path statistics_file(const std::filesystem::path& log_prefix);

// Whether a file name has the form of the statistics files that `pass_log_prefix` leads to:
// "tarvo_pass_", the seconds, "_", a stem, "-", a stream number and ".log".
bool is_statistics_file_name(std::string_view name);

// The decoder to force on the input so its alpha survives: ffmpeg's built-in VP8/VP9
// decoders drop the alpha side stream that alpha_mode=1 announces.
std::optional<std::string> alpha_input_decoder(const VideoStreamInfo& info);

// The lists for `settings`, with the clock reading `seconds` taken once by the caller, so
// both passes share one prefix. `input_decoder` goes as "-c:v" before "-i" in every list.
CommandLines build_command_lines(const EncodeSettings& settings, std::int64_t seconds,
                                 const std::filesystem::path& temp_dir,
                                 const std::optional<std::string>& input_decoder);

}  // namespace tarvo
