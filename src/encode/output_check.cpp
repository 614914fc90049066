#include "encode/output_check.h"

#include <algorithm>
#include <cstdint>

#include "core/number_text.h"
#include "encode/command_lines.h"
#include "encode/ffmpeg_job.h"

namespace tarvo {

std::vector<std::string> transparency_check_command(const std::filesystem::path& output,
                                                    bool direct) {
    // direct: each frame's line is written at once, so an early answer can end the decode
    // instead of waiting for ffmpeg's output buffer to fill.
    const std::string print = "metadata=print:key=lavfi.signalstats.YMIN:file=-";
    return {"ffmpeg",
            "-v",
            "error",
            "-nostats",
            "-c:v",
            "libvpx-vp9",
            "-i",
            tool_path_text(output),
            "-an",
            "-vf",
            "format=yuva420p,alphaextract,signalstats," + print + (direct ? ":direct=1" : ""),
            "-f",
            "null",
            "-"};
}

std::optional<int> alpha_minimum_in_line(std::string_view line) {
    constexpr std::string_view key = "lavfi.signalstats.YMIN=";
    if (!line.starts_with(key)) return std::nullopt;
    const std::optional<std::int64_t> value = parse_whole(line.substr(key.size()));
    if (!value || *value < 0 || *value > 65535) return std::nullopt;
    return static_cast<int>(*value);
}

std::optional<bool> FFmpegJob::output_has_transparency() {
    return output_has_transparency(settings.output_path);
}

std::optional<bool> FFmpegJob::output_has_transparency(const std::filesystem::path& file) {
    for (const bool direct : {true, false}) {
        bool decoded = false;
        int lowest = 255;
        const HelperEnd end = run_helper(
            transparency_check_command(file, direct),
            [&](std::string_view line) {
                if (const std::optional<int> value = alpha_minimum_in_line(line)) {
                    decoded = true;
                    lowest = std::min(lowest, *value);
                }
                // One see-through pixel settles it; the rest of the file need not be decoded.
                return lowest >= 255;
            },
            std::nullopt);
        if (end == HelperEnd::enough) return true;
        if (end == HelperEnd::finished && decoded) return false;
        // A failure before any frame was decoded may be an ffmpeg too old for the direct
        // option (4.1, say): the plain form is tried once. Anything else has no answer.
        if (end != HelperEnd::failed || decoded) return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace tarvo
