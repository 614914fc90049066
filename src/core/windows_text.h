#pragma once

#include <string>
#include <string_view>

namespace tarvo {

// For the Windows side of the platform layer: the program's UTF-8 text as the system's
// UTF-16 and back, and the system's own description of an error code.
std::wstring wide_of(std::string_view utf8);
std::string utf8_of_wide(std::wstring_view wide);
std::string system_message(unsigned long code);

}  // namespace tarvo
