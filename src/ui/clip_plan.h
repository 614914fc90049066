#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/media_probe.h"
#include "encode/encode_settings.h"

namespace tarvo {

class TemporaryOutput;

// What the Converter form asks of every conversion, read and checked once: by Start for its
// one clip, by Convert all for every clip of the queue.
struct FormChoices {
    bool keep_resolution = true;
    std::optional<FrameSize> resolution_override;
    std::int64_t audio_kbps = 192;
    // Target-size mode: the target, from which each clip's video bitrate follows.
    std::optional<double> target_mb;
    // Fixed-bitrate mode: the bitrate. In target-size mode, the one Start already worked out
    // for its clip, which is then not probed again.
    std::optional<std::int64_t> video_kbps;
    bool fit_target = true;
    bool two_pass = true;
    std::int64_t speed = 1;
    bool row_mt = true;
};

// One conversion ready to be launched.
struct ClipPlan {
    EncodeSettings settings;  // its output_path is the temporary file's
    std::filesystem::path output;
    std::shared_ptr<TemporaryOutput> temporary;
    // Target-size mode with fitting on: the size the output must keep to.
    std::optional<std::int64_t> size_limit;
};

// The file the encoder writes into until the output is whole, made beside `output`; nothing
// when it cannot be made or when `output` is the clip itself, with `error` saying so. Neither
// the clip nor the `waiting` ones (a queue's) are taken for what ended conversions left.
std::shared_ptr<TemporaryOutput> prepare_output(const std::string& input,
                                                const std::filesystem::path& output,
                                                std::string& error,
                                                std::vector<std::filesystem::path> waiting = {});

// The clip's settings under `form`: in target-size mode its video bitrate from its own
// duration (probed when `form` does not carry it), then the check that the output folder has
// room for the result. Nothing when a step fails, with `error` saying why.
std::optional<ClipPlan> plan_clip(const FormChoices& form, const std::string& input,
                                  const std::filesystem::path& output,
                                  std::shared_ptr<TemporaryOutput> temporary, std::string& error);

}  // namespace tarvo
