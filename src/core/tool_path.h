#pragma once

#include <string>

namespace tarvo {

// A relative path that a tool could take for an option ("-x.mov") or a protocol
// ("rtmp:x", "c:d") gets "./" in front; every other path is returned unchanged.
std::string tool_safe_path(const std::string& path);

}  // namespace tarvo
