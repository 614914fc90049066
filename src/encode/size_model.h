#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace tarvo {

// One finished encode as the fitting sees it: what each part of the file came to at the
// video bitrate asked for. A VP9 output with alpha is two libvpx encoders in one stream,
// the colour and the alpha plane, and each is given the whole bitrate as its budget.
struct SizeObservation {
    std::int64_t video_kbps = 0;
    std::int64_t colour_bytes = 0;
    std::int64_t alpha_bytes = 0;
    // Audio and container: what is left of the file; it does not follow the video bitrate.
    std::int64_t other_bytes = 0;
    // The length of the video; 0 when unknown.
    double seconds = 0;

    std::int64_t total_bytes() const;
};

// The part of its budget (the bitrate over the video's length) that a share of `bytes` took
// at `kbps`; 1 when the length is unknown, as though rate control held it to its budget.
double budget_fill(double bytes, double kbps, double seconds);

// A share up to this part of its budget is held to it by rate control and follows the
// bitrate. A detailed alpha that moves overshot its budget by up to 15 % and still shrank in
// step with the bitrate; the alpha of noise, which does not, took 1.4 to 4.3 times its budget
// at every bitrate tried but the highest.
inline constexpr double held_fill_limit = 1.25;

// The file size that the observations, oldest first, predict for a run at `kbps`. Each of the
// colour and the alpha follows one of three courses, told apart by how much of its budget
// (the bitrate over the video's length) the latest run gave it:
// - well under its budget, the encoder is at or near its finest detail: the colour stays what
//   it is, and so does the alpha beside a colour under its budget, while beside a colour held
//   to its budget the alpha follows the bitrate the more, the more of its budget it took (as
//   its power 0.85 x fill); either way, once the budget falls below the share, it fills it;
// - near its budget, rate control holds it there and it follows the bitrate;
// - well over its budget (the alpha of noise, which the alpha encoder cannot squeeze into a
//   budget planned from the colour's first pass), it grows as the bitrate to a power: 0.75
//   from one run, fitted to the latest two runs once there are two.
// Nothing without observations.
std::optional<double> predicted_output_bytes(const std::vector<SizeObservation>& seen, double kbps);

// The video bitrate for the next run, so that the predicted file lands just under
// `target_bytes`. The latest bitrate when its file already fits; nothing when no bitrate of
// 1 kb/s or more is predicted to fit (the alpha or the audio alone is over the target).
std::optional<std::int64_t> modelled_video_kbps(const std::vector<SizeObservation>& seen,
                                                std::int64_t target_bytes);

}  // namespace tarvo
