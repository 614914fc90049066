#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tarvo {

// Text inside the program is UTF-8; these two are the only way between such text and a
// path. On Windows, path(std::string) and path.string() would use the ANSI code page, which
// mangles any name outside it ("ünïcødé ✨ clip.mov").
std::filesystem::path path_from_utf8(std::string_view text);
// Never fails: a Windows name with no UTF-8 form (a lone surrogate) has U+FFFD in its place.
std::string utf8_of(const std::filesystem::path& path);

}  // namespace tarvo
