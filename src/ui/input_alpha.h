#pragma once

#include <string>

#include "core/stream_info.h"

namespace tarvo {

// What the form says of a chosen clip's transparency.
struct AlphaNote {
    bool has_alpha;
    // Shown beside the input field: "Alpha: yes (argb)", or the opaque warning.
    std::string label;
    // The log line for a clip without alpha; empty when it has alpha.
    std::string warning;
};

AlphaNote alpha_note(const VideoStreamInfo& info);

}  // namespace tarvo
