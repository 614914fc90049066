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
                                    entries,           "-of", "flat"};
    const std::vector<std::string> input = probe_input(tool_path);
    cmd.insert(cmd.end(), input.begin(), input.end());
    return cmd;
}

std::vector<std::string> video_stream_info_command(const std::string& path) {
    // A name like "-x.mov" or "a:b.mov" would otherwise be read as an option or a protocol.
    return first_video_probe_command("stream=codec_name,pix_fmt:stream_tags=alpha_mode",
                                     tool_safe_path(path));
}

namespace {

// A value as the flat form writes the entries asked for: in quotes, with `\n`, `\r`, `\\`,
// `\"`, `\$` and `\`` within, the closing quote ending the line. Nothing for any other text:
// a long line reaches a reader in pieces, and a piece that starts inside a value can begin
// with what looks like an entry, but never with an unescaped quote after its "=".
std::optional<std::string> quoted_value(std::string_view text) {
    if (!text.starts_with('"')) return std::nullopt;
    std::string value;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            if (i + 1 != text.size()) return std::nullopt;
            return value;
        }
        if (c != '\\') {
            value.push_back(c);
            continue;
        }
        if (++i == text.size()) return std::nullopt;
        const char escaped = text[i];
        value.push_back(escaped == 'n' ? '\n' : escaped == 'r' ? '\r' : escaped);
    }
    return std::nullopt;
}

}  // namespace

std::vector<ProbeEntry> read_flat_probe(std::string_view output) {
    // Each value sits on its own line with its line ends escaped, so a tag cannot pass for
    // another entry, as it could in the key=value form, which writes values as they stand.
    std::vector<ProbeEntry> entries;
    std::istringstream lines(normalize_line_ends(output));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string_view name = std::string_view(line).substr(0, eq);
        ProbeEntry entry;
        if (name.starts_with("format.")) {
            entry.of_file = true;
            name.remove_prefix(7);
        } else if (name.starts_with("streams.stream.")) {
            name.remove_prefix(15);
            const std::size_t dot = name.find('.');
            if (dot == 0 || dot == std::string_view::npos ||
                name.substr(0, dot).find_first_not_of("0123456789") != std::string_view::npos) {
                continue;
            }
            name.remove_prefix(dot + 1);
        } else {
            continue;
        }
        entry.key =
            name.starts_with("tags.") ? "TAG:" + std::string(name.substr(5)) : std::string(name);
        std::optional<std::string> value = quoted_value(std::string_view(line).substr(eq + 1));
        if (!value) continue;
        entry.value = std::move(*value);
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::optional<VideoStreamInfo> video_stream_info_of(const std::vector<ProbeEntry>& entries) {
    VideoStreamInfo info;
    bool seen_codec = false;
    for (const ProbeEntry& entry : entries) {
        if (entry.of_file) continue;
        if (entry.key == "codec_name") {
            info.codec_name = entry.value;
            seen_codec = true;
        } else if (entry.key == "pix_fmt") {
            info.pix_fmt = entry.value;
        } else if (equals_ignoring_case(entry.key, "TAG:alpha_mode")) {
            info.alpha_mode = entry.value;
        }
    }
    if (!seen_codec) return std::nullopt;
    return info;
}

std::optional<VideoStreamInfo> parse_video_stream_info(std::string_view output) {
    return video_stream_info_of(read_flat_probe(output));
}

std::optional<VideoStreamInfo> ffprobe_get_video_stream_info(const std::string& path) {
    CapturedRun run;
    try {
        run = run_captured(video_stream_info_command(path), PROBE_TIME_LIMIT);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // Checked before parsing, so what a failed run printed is never taken for an answer.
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
