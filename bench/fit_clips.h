#pragma once

#include <filesystem>
#include <vector>

#include "encode/encode_settings.h"

namespace tarvo::bench {

// The clips the fitting is measured on: 6 s at 1280x720 and 30 fps with alpha, and a
// 440 Hz tone, made with lavfi.
struct FitClip {
    const char* name;
    const char* graph;
    // The target sizes in MB that bench_fit_fidelity encodes it for.
    std::vector<double> targets_mb;
    // Stored as editors export alerts, ProRes 4444, instead of FFV1: its alpha comes back from
    // the round trip with one-step noise where it was flat, which the alpha encoder pays for.
    bool prores = false;
};

// B4's clips: ten cases with their targets.
const std::vector<FitClip>& fit_clips();
// Further kinds of alpha that the size model was checked on: detail that moves everywhere,
// particles, a frame that fades in and out, and two alert-like sprites over a transparent frame.
const std::vector<FitClip>& more_fit_clips();

// Writes the clip as FFV1 (or ProRes 4444) + FLAC; returns its path.
std::filesystem::path make_fit_clip(const FitClip& clip, const std::filesystem::path& out);

// Two-pass with 192 kb/s of audio, as the window would start it; at speed 4 unless told
// otherwise, the speed the fitting's figures have always been taken at (the window starts at 1).
inline constexpr std::int64_t fit_audio_kbps = 192;
inline constexpr int fit_default_speed = 4;
EncodeSettings fit_settings(const std::filesystem::path& input, const std::filesystem::path& output,
                            std::int64_t video_kbps, int speed);
// Takes a leading "--speed N" (N from lowest_speed to highest_speed) off the arguments and returns
// N; the default speed without one. Exits with a message when N is not such a number.
int take_speed_option(int& argc, char**& argv);

}  // namespace tarvo::bench
