/*
 * Settles by platform, at compile time, the null device's name and whether prefixes ignore ASCII
 * case.
 */
#include "core/platform.h"

#include "core/number_text.h"

namespace tarvo {

#ifdef _WIN32
const char* null_device_name() { return "NUL"; }

bool name_has_prefix(std::string_view name, std::string_view prefix) {
    return name.size() >= prefix.size() &&
           equals_ignoring_case(name.substr(0, prefix.size()), prefix);
}
#else
const char* null_device_name() { return "/dev/null"; }

bool name_has_prefix(std::string_view name, std::string_view prefix) {
    // `substr` stops at the end of a shorter `name`, which then compares unequal.
    return name.substr(0, prefix.size()) == prefix;
}
#endif

}  // namespace tarvo
