#include "core/tool_path.h"

#include <array>
#include <cstdint>
#include <fstream>

#include "core/number_text.h"
#include "core/path_text.h"

namespace tarvo {
namespace {

#ifdef _WIN32
constexpr const char* separators = "/\\";
#else
constexpr const char* separators = "/";
#endif

// As ffmpeg's own test of a frame-number pattern: exactly one "%d", digits between allowed
// ("%03d") up to a value it can hold, every other "%" doubled.
bool holds_frame_number_pattern(std::string_view path) {
    constexpr long long kLargestWidth = 2147483647LL / 10 - 255;
    bool found = false;
    for (std::size_t i = 0; i < path.size();) {
        if (path[i++] != '%') continue;
        long long width = 0;
        for (; i < path.size() && is_ascii_digit(path[i]); ++i) {
            if (width >= kLargestWidth) return false;
            width = width * 10 + (path[i] - '0');
        }
        if (i == path.size()) return false;
        const char c = path[i++];
        if (c == '%') continue;
        if (c != 'd' || found) return false;
        found = true;
    }
    return found;
}

bool ends_as_a_picture(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) return false;
    const std::string_view ending = path.substr(dot + 1);
    for (const std::string_view known : picture_reader_endings()) {
        if (equals_ignoring_case(ending, known)) return true;
    }
    return false;
}

// An animated PNG: its "acTL" chunk comes before the first "IDAT". The picture reader would
// give its first frame alone.
bool is_animated_png(std::string_view path) {
    std::ifstream in(path_from_utf8(path), std::ios::binary);
    std::array<char, 8> head{};
    if (!in.read(head.data(), head.size()) ||
        std::string_view(head.data(), head.size()) != "\x89PNG\r\n\x1a\n") {
        return false;
    }
    // The chunks before the pictures are few and small; a file that says otherwise is no PNG.
    for (int chunk = 0; chunk < 64; ++chunk) {
        if (!in.read(head.data(), head.size())) return false;
        std::uint32_t length = 0;
        for (int i = 0; i < 4; ++i) length = (length << 8) | static_cast<unsigned char>(head[i]);
        const std::string_view type(head.data() + 4, 4);
        if (type == "acTL") return true;
        if (type == "IDAT") return false;
        if (!in.seekg(static_cast<std::streamoff>(length) + 4, std::ios::cur)) return false;
    }
    return false;
}

}  // namespace

std::span<const std::string_view> picture_reader_endings() {
    // ffmpeg 5.1's (later versions add more, never fewer). 4.1 lacks a few of them, each
    // together with the decoder it names, so such a file is unreadable there whatever it is
    // told.
    static constexpr auto endings = std::to_array<std::string_view>(
        {"png",      "mng",     "jpg",  "jpeg", "jps",   "mpo",  "ljpg", "jls",   "bmp",
         "tif",      "tiff",    "tga",  "dpx",  "exr",   "webp", "ppm",  "pnm",   "pgm",
         "pgmyuv",   "pbm",     "pam",  "sgi",  "j2k",   "jp2",  "jpc",  "j2c",   "pcx",
         "xwd",      "xbm",     "xpm",  "svg",  "sun",   "ras",  "rs",   "im1",   "pix",
         "ptx",      "pic",     "y",    "qoi",  "dds",   "pfm",  "phm",  "cri",   "pcd",
         "dng",      "im8",     "im24", "im32", "xface", "pns",  "vbn",  "jxl",   "svgz",
         "sunras",   "img",     "ximg", "timg", "pict",  "pct",  "raw",  "yuv10", "mpg1-img",
         "mpg2-img", "mpg4-img"});
    return endings;
}

std::string tool_safe_path(const std::string& path) {
    if (path.empty()) return path;
    const char first = path.front();
    const std::size_t sep = path.find_first_of(separators);
    if (sep == 0) return path;  // absolute
#ifdef _WIN32
    // A drive letter is a path there, absolute ("C:\...", "C:/...") or not ("C:clip.mov",
    // "C:"), and ffmpeg reads it as one; "./C:..." would name a stream of a file "C".
    const bool letter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
    if (path.size() >= 2 && letter && path[1] == ':') return path;
#endif
    const std::size_t colon = path.find(':');
    // ffmpeg reads "subfile,<options>:<url>" as its subfile protocol wherever that colon
    // stands, even after a folder ("subfile,,start,0/1,end,0,,:other/clip.mkv").
    const bool protocol_like =
        colon != std::string::npos &&
        (sep == std::string::npos || colon < sep || path.starts_with("subfile,"));
    if (first == '-' || protocol_like) return "./" + path;
    return path;
}

std::vector<std::string> input_options_for(std::string_view path) {
    if (!holds_frame_number_pattern(path) || !ends_as_a_picture(path)) return {};
    // Read by content, as ffmpeg reads such a file under any other name.
    if (is_animated_png(path)) return {"-f", "apng"};
    return {"-pattern_type", "none"};
}

std::vector<std::string> probe_input(const std::string& tool_path) {
    std::vector<std::string> args = input_options_for(tool_path);
    args.push_back(tool_path);
    return args;
}

std::vector<std::string> ffmpeg_input(const std::string& tool_path) {
    std::vector<std::string> args = input_options_for(tool_path);
    args.insert(args.end(), {"-i", tool_path});
    return args;
}

}  // namespace tarvo
