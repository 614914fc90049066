#include "core/tool_path.h"

namespace tarvo {
namespace {

#ifdef _WIN32
constexpr const char* separators = "/\\";
#else
constexpr const char* separators = "/";
#endif

}  // namespace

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

}  // namespace tarvo
