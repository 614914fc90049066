/*
 * Returns fixed encode settings in which only the two-pass choice is the caller's; the paths are
 * plain relative names that are neither opened nor checked here.
 */
#include "stand_in_settings.h"

namespace tarvo::bench {

EncodeSettings stand_in_settings(bool two_pass) {
    return EncodeSettings{.input_path = "in.mov",
                          .output_path = "out.webm",
                          .video_kbps = 1000,
                          .audio_kbps = 0,
                          .keep_resolution = true,
                          .resolution_override = std::nullopt,
                          .two_pass = two_pass,
                          .speed = 8,
                          .row_mt = true};
}

}  // namespace tarvo::bench
