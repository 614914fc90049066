#include "encode/command_lines.h"

#include <algorithm>
#include <cstddef>

#include "core/number_text.h"
#include "core/path_text.h"
#include "core/platform.h"
#include "core/tool_path.h"

namespace tarvo {
namespace {

std::string path_text(const std::filesystem::path& path) {
    return utf8_of(std::filesystem::path(path).make_preferred());
}

std::string kbps_text(std::int64_t kbps) { return whole_text(kbps) + "k"; }

void append(std::vector<std::string>& list, const std::vector<std::string>& tail) {
    list.insert(list.end(), tail.begin(), tail.end());
}

}  // namespace

// The separators are made native first, and the "./" test then runs on the text that ffmpeg will
// really see.
std::string tool_path_text(const std::filesystem::path& path) {
    return tool_safe_path(path_text(path));
}

std::optional<std::string> scale_filter(const EncodeSettings& settings) {
    // keep_resolution wins: a resolution_override that is set as well is ignored.
    if (settings.keep_resolution || !settings.resolution_override) return std::nullopt;
    return "scale=" + whole_text(settings.resolution_override->width) + ":" +
           whole_text(settings.resolution_override->height);
}

std::filesystem::path pass_log_prefix(const std::filesystem::path& temp_dir, std::int64_t seconds,
                                      const std::filesystem::path& input_path) {
    const std::string stem = utf8_of(input_path.stem());
    std::string name = "tarvo_pass_" + whole_text(seconds) + "_" + stem;
    // ffmpeg names its statistics file after the prefix with "-0.log" added, and a file name
    // holds 255 bytes at most: a clip with a long name would fail in pass 1 with "Cannot
    // write log file". The stem is cut, at the start of a character, only where that happens.
    // 255 bytes less room for ffmpeg's "-{n}.log".
    std::size_t name_bytes = 240;
#ifdef _WIN32
    // There the whole path must stay under MAX_PATH characters, which ffmpeg's file calls
    // refuse too; UTF-8 bytes are never fewer than the UTF-16 units they make. The name keeps
    // at least its fixed start, by which it is known.
    constexpr std::size_t whole_path = 259;
    const std::size_t folder = (temp_dir / "").native().size() + std::string_view("-0.log").size();
    const std::size_t fixed = name.size() - stem.size();
    name_bytes = std::clamp(whole_path > folder ? whole_path - folder : 0, fixed + 1, name_bytes);
#endif
    if (name.size() > name_bytes) {
        std::size_t cut = name_bytes;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.resize(cut);
    }
    return temp_dir / path_from_utf8(name);
}

std::filesystem::path statistics_file(const std::filesystem::path& log_prefix) {
    std::filesystem::path file = log_prefix;
    // Appends to the file name itself; the "/" operator would make it an entry inside a folder.
    file += "-0.log";
    return file;
}

// Traced for "tarvo_pass_1700000000_a-b-0.log": after the start come ten digits and "_", the
// middle without ".log" is "a-b-0", its last digit run is "0", and the character before that is
// "-", so it matches.
bool is_statistics_file_name(std::string_view name) {
    constexpr std::string_view start = "tarvo_pass_";
    constexpr std::string_view end = ".log";
    if (!name.starts_with(start) || !name.ends_with(end)) return false;
    // The seconds and their "_", then the stream number, read from the end: the stem between
    // them may hold anything, digits, dashes and underscores included.
    std::string_view rest = name.substr(start.size());
    const std::size_t seconds =
        std::find_if_not(rest.begin(), rest.end(), is_ascii_digit) - rest.begin();
    if (seconds == 0 || seconds == rest.size() || rest[seconds] != '_') return false;
    // The "_" just found cannot lie inside ".log", so this length does not fall below zero.
    rest = rest.substr(seconds + 1, rest.size() - seconds - 1 - end.size());
    const std::size_t stream =
        std::find_if_not(rest.rbegin(), rest.rend(), is_ascii_digit) - rest.rbegin();
    // Comparing with rest.size() makes sure that a character exists before the digits.
    return stream > 0 && stream < rest.size() && rest[rest.size() - stream - 1] == '-';
}

std::optional<std::string> alpha_input_decoder(const VideoStreamInfo& info) {
    if (info.alpha_mode != "1") return std::nullopt;
    if (info.codec_name == "vp9") return "libvpx-vp9";
    if (info.codec_name == "vp8") return "libvpx";
    return std::nullopt;
}

CommandLines build_command_lines(const EncodeSettings& settings, std::int64_t seconds,
                                 const std::filesystem::path& temp_dir,
                                 const std::optional<std::string>& input_decoder) {
    const std::optional<std::string> vf_scale = scale_filter(settings);
    CommandLines lines;
    lines.log_prefix = pass_log_prefix(temp_dir, seconds, settings.input_path);
    const std::string prefix_text = path_text(lines.log_prefix);
    const std::string null_out = null_device_name();

    const auto build_base = [&] {
        std::vector<std::string> base = {"ffmpeg", "-y"};
        if (input_decoder) append(base, {"-c:v", *input_decoder});
        append(base, ffmpeg_input(tool_path_text(settings.input_path)));
        if (vf_scale) append(base, {"-vf", *vf_scale});
        return base;
    };

    std::vector<std::string> common_v = {"-c:v",          "libvpx-vp9",
                                         "-b:v",          kbps_text(settings.video_kbps),
                                         "-pix_fmt",      "yuva420p",
                                         "-auto-alt-ref", "0",
                                         "-speed",        whole_text(settings.speed)};
    if (settings.row_mt) append(common_v, {"-row-mt", "1"});

    const std::vector<std::string> audio =
        settings.audio_kbps > 0
            ? std::vector<std::string>{"-c:a", "libopus", "-b:a", kbps_text(settings.audio_kbps)}
            : std::vector<std::string>{"-an"};
    const std::vector<std::string> output_tail = {"-metadata:s:v:0", "alpha_mode=1",
                                                  tool_path_text(settings.output_path)};

    if (!settings.two_pass) {
        lines.one_pass = build_base();
        append(lines.one_pass, common_v);
        append(lines.one_pass, audio);
        append(lines.one_pass, output_tail);
        return lines;
    }

    lines.pass1 = build_base();
    append(lines.pass1, common_v);
    append(lines.pass1, {"-pass", "1", "-passlogfile", prefix_text, "-an", "-f", "null", null_out});

    lines.pass2 = build_base();
    append(lines.pass2, common_v);
    append(lines.pass2, {"-pass", "2", "-passlogfile", prefix_text});
    append(lines.pass2, audio);
    append(lines.pass2, output_tail);
    return lines;
}

}  // namespace tarvo
