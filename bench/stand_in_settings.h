#pragma once

#include "encode/encode_settings.h"

namespace tarvo::bench {

// Settings for a job whose ffmpeg is the stand-in tool: the values only shape its command line.
EncodeSettings stand_in_settings(bool two_pass);

}  // namespace tarvo::bench
