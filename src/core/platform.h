#pragma once

#include <string>
#include <string_view>

namespace tarvo {

// "NUL" on Windows, "/dev/null" elsewhere.
const char* null_device_name();

// Whether `name` begins with `prefix`: without regard to case on Windows, exactly elsewhere.
bool name_has_prefix(std::string_view name, std::string_view prefix);

}  // namespace tarvo
