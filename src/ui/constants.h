#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "encode/encode_settings.h"

namespace tarvo {

inline constexpr std::string_view APP_TITLE = "Tarvo Studio - Alvenna";
inline constexpr std::string_view RIGHTS_TEXT = "\u00a9 2026 Alvenna. All rights reserved.";

inline constexpr std::string_view COLOR_BG = "#054239";
inline constexpr std::string_view COLOR_ACCENT = "#b9a779";
inline constexpr std::string_view COLOR_TEXT_LIGHT = "#ffffff";
inline constexpr std::string_view COLOR_TEXT_DARK = "#1e1e1e";
inline constexpr std::string_view COLOR_LOG_BG = "#0f2f2b";
inline constexpr std::string_view COLOR_LOG_FG = "#eae6d6";
// Warnings shown on the form, readable on COLOR_BG.
inline constexpr std::string_view COLOR_WARN = "#ffb454";

// A frame-size choice of the resolution drop-down; "Keep" has no size of its own.
struct ResolutionChoice {
    std::string_view label;
    std::optional<FrameSize> size;
};

inline constexpr std::array<ResolutionChoice, 7> VIDEO_RES_PRESETS{{
    {"Keep", std::nullopt},
    {"1920x1080", FrameSize{1920, 1080}},
    {"1280x720", FrameSize{1280, 720}},
    {"800x450", FrameSize{800, 450}},
    {"720x405", FrameSize{720, 405}},
    {"600x600", FrameSize{600, 600}},
    {"480x270", FrameSize{480, 270}},
}};

}  // namespace tarvo
