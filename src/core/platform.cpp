#include "core/platform.h"

#include <cctype>

namespace tarvo {

#ifdef _WIN32
const char* null_device_name() { return "NUL"; }

bool name_has_prefix(std::string_view name, std::string_view prefix) {
    if (name.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const auto a = static_cast<unsigned char>(name[i]);
        const auto b = static_cast<unsigned char>(prefix[i]);
        if (std::tolower(a) != std::tolower(b)) return false;
    }
    return true;
}
#else
const char* null_device_name() { return "/dev/null"; }

bool name_has_prefix(std::string_view name, std::string_view prefix) {
    return name.substr(0, prefix.size()) == prefix;
}
#endif

}  // namespace tarvo
