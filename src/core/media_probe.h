#pragma once

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace tarvo {

// How long any probe of the window may take. A named pipe or a stalled network share would
// otherwise keep ffprobe, and the window waiting on it, for ever.
inline constexpr std::chrono::milliseconds PROBE_TIME_LIMIT{10'000};

// Whether the program can be started at all ("name -version", outputs discarded); a program
// that gives no answer within PROBE_TIME_LIMIT is ended then and counts as there.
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

// A probe that gave no answer within PROBE_TIME_LIMIT: the clip cannot be read now (a pipe
// nobody writes, a stalled share), and an encode of it would wait as long.
class ProbeTimeoutError : public ProbeError {
  public:
    using ProbeError::ProbeError;
};

// Duration in seconds and frame size of the first video stream, asked of ffprobe. Throws
// ProbeError, also when a run passes PROBE_TIME_LIMIT ("no answer within 10 s").
ProbeResult ffprobe_get_duration_and_resolution(const std::string& path);

}  // namespace tarvo
