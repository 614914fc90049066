#include "core/path_text.h"

#include <cstdint>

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

#ifdef _WIN32
namespace {

// UTF-16 as UTF-8, a lone surrogate (which an NTFS name may hold) as U+FFFD.
std::string utf8_replacing(const std::wstring& wide) {
    std::string out;
    const auto put = [&out](char32_t c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    };
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const auto unit = static_cast<char32_t>(static_cast<std::uint16_t>(wide[i]));
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low_next = i + 1 < wide.size() &&
                              static_cast<std::uint16_t>(wide[i + 1]) >= 0xDC00 &&
                              static_cast<std::uint16_t>(wide[i + 1]) <= 0xDFFF;
        if (high && low_next) {
            put(0x10000 + ((unit - 0xD800) << 10) +
                (static_cast<std::uint16_t>(wide[++i]) - 0xDC00));
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            put(0xFFFD);
        } else {
            put(unit);
        }
    }
    return out;
}

}  // namespace
#endif

std::string utf8_of(const std::filesystem::path& path) {
    try {
        const std::u8string bytes = path.u8string();
        return std::string(bytes.begin(), bytes.end());
    } catch (const std::exception&) {
        // Only a Windows name can fail so (POSIX names are bytes and pass unchanged); the
        // code page's form would fail the same way.
#ifdef _WIN32
        return utf8_replacing(path.native());
#else
        return path.string();
#endif
    }
}

}  // namespace tarvo
