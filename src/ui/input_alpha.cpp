#include "ui/input_alpha.h"

namespace tarvo {

AlphaNote alpha_note(const VideoStreamInfo& info) {
    const std::string format = info.pix_fmt.empty() ? std::string("unknown") : info.pix_fmt;
    if (!has_alpha(info)) {
        return {false, "Alpha: none (" + format + "), the output will be opaque",
                "No alpha channel in the input (" + format + "): the output will be opaque"};
    }
    // A VP8/VP9 stream carries its alpha beside frames that ffprobe names without one
    // (yuv420p), so the format alone would read as opaque.
    if (!pix_fmt_has_alpha(info.pix_fmt))
        return {true, "Alpha: yes (" + info.codec_name + " alpha)", ""};
    return {true, "Alpha: yes (" + format + ")", ""};
}

}  // namespace tarvo
