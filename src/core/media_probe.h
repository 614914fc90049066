#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace tarvo {

// Whether the program can be started at all ("name -version", outputs discarded).
bool has_tool(const std::string& name);

struct ProbeResult {
    double duration;
    std::int64_t width;
    std::int64_t height;
};

// A probe that gave no complete answer; what() is the message shown to the user.
class ProbeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Duration in seconds and frame size of the first video stream, asked of ffprobe.
// Throws ProbeError.
ProbeResult ffprobe_get_duration_and_resolution(const std::string& path);

}  // namespace tarvo
