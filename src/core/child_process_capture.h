#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "core/child_process.h"

namespace tarvo {

// The platform's half of run_captured and run_captured_bytes: both outputs of a child read to
// their ends together, as they came; nothing when `stop` was requested first (the child is then
// ended and waited for). Throws as run_captured does.
std::optional<CapturedRun> capture_output(const std::vector<std::string>& argv, RunLimit limit,
                                          const std::stop_token& stop);

}  // namespace tarvo
