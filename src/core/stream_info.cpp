#include "core/stream_info.h"

#include <array>
#include <sstream>

#include "core/child_process.h"
#include "core/line_splitter.h"
#include "core/media_probe.h"
#include "core/number_text.h"
#include "core/tool_path.h"

namespace tarvo {
std::vector<std::string> first_video_probe_command(const std::string& entries,
                                                   const std::string& tool_path) {
    std::vector<std::string> cmd = {"ffprobe",         "-v",  "error",
                                    "-select_streams", "v:0", "-show_entries",
                                    entries,           "-of", "default=noprint_wrappers=1"};
    const std::vector<std::string> input = probe_input(tool_path);
    cmd.insert(cmd.end(), input.begin(), input.end());
    return cmd;
}

std::vector<std::string> video_stream_info_command(const std::string& path) {
    // A name like "-x.mov" or "a:b.mov" would otherwise be read as an option or a protocol.
    return first_video_probe_command("stream=codec_name,pix_fmt:stream_tags=alpha_mode",
                                     tool_safe_path(path));
}

std::optional<VideoStreamInfo> parse_video_stream_info(std::string_view output) {
    VideoStreamInfo info;
    bool seen_codec = false;
    std::istringstream lines(normalize_line_ends(output));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string_view key = std::string_view(line).substr(0, eq);
        std::string value = trim(std::string_view(line).substr(eq + 1));
        if (key == "codec_name") {
            info.codec_name = std::move(value);
            seen_codec = true;
        } else if (key == "pix_fmt") {
            info.pix_fmt = std::move(value);
        } else if (equals_ignoring_case(key, "TAG:alpha_mode")) {
            info.alpha_mode = std::move(value);
        }
    }
    if (!seen_codec) return std::nullopt;
    return info;
}

std::optional<VideoStreamInfo> ffprobe_get_video_stream_info(const std::string& path) {
    CapturedRun run;
    try {
        run = run_captured(video_stream_info_command(path), PROBE_TIME_LIMIT);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (run.status != 0) return std::nullopt;
    return parse_video_stream_info(run.out);
}

bool pix_fmt_has_alpha(std::string_view pix_fmt) {
    // The families of ffmpeg's pixel formats with an alpha component; "rgb0", "0rgb" and
    // "vuyx" only pad. A palette's entries carry alpha (ffmpeg flags pal8 so), and its
    // transparent entries come through the conversion to yuva420p.
    static constexpr std::array<std::string_view, 11> alpha_families = {
        "yuva", "ya", "gbrap", "rgba", "bgra", "argb", "abgr", "ayuv", "vuya", "uyva", "pal8"};
    for (const std::string_view family : alpha_families) {
        if (pix_fmt.starts_with(family)) return true;
    }
    return false;
}

bool has_alpha(const VideoStreamInfo& info) {
    if (pix_fmt_has_alpha(info.pix_fmt)) return true;
    return (info.codec_name == "vp8" || info.codec_name == "vp9") && info.alpha_mode == "1";
}

bool format_gives_end_as_duration(std::string_view format_names) {
    return format_names.starts_with("matroska,") || format_names.starts_with("mov,");
}

}  // namespace tarvo
