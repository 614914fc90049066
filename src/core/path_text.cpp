#include "core/path_text.h"

#ifdef _WIN32
#include "core/windows_text.h"
#endif

namespace tarvo {

std::filesystem::path path_from_utf8(std::string_view text) {
    // Bytes that are not UTF-8 (a name from an older POSIX system, say) pass unchanged where
    // paths are bytes; on Windows they could not name a file anyway.
    const std::u8string bytes(text.begin(), text.end());
    try {
        return std::filesystem::path(bytes);
    } catch (const std::exception&) {
        return std::filesystem::path(std::string(text));
    }
}

std::string utf8_of(const std::filesystem::path& path) {
    try {
        const std::u8string bytes = path.u8string();
        return std::string(bytes.begin(), bytes.end());
    } catch (const std::exception&) {
        // Only a Windows name can fail so (POSIX names are bytes and pass unchanged); the
        // code page's form would fail the same way.
#ifdef _WIN32
        // The system's conversion gives U+FFFD for a lone surrogate.
        return utf8_of_wide(path.native());
#else
        return path.string();
#endif
    }
}

}  // namespace tarvo
