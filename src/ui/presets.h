#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace tarvo {

// A preset value: a switch, a whole number (kb/s), a decimal number (MB) or a resolution label.
using PresetValue = std::variant<bool, std::int64_t, double, std::string_view>;

struct PresetSetting {
    std::string_view key;
    PresetValue value;
};

struct Preset {
    std::string_view name;
    // In the preset's own order, which is the order of its description lines.
    std::span<const PresetSetting> settings;
};

namespace preset_settings {
inline constexpr PresetSetting OBS[] = {
    {"target_mb", 30.0},
    {"audio_kbps", std::int64_t{192}},
    {"two_pass", true},
    {"res", std::string_view("Keep")},
};
inline constexpr PresetSetting TWITCH[] = {
    {"target_mb", 15.0},
    {"audio_kbps", std::int64_t{128}},
    {"two_pass", true},
    {"res", std::string_view("1280x720")},
};
inline constexpr PresetSetting KICK[] = {
    {"target_mb", 12.0},
    {"audio_kbps", std::int64_t{128}},
    {"two_pass", true},
    {"res", std::string_view("1280x720")},
};
// The name says 8000k; the bitrate it sets is 8200.
inline constexpr PresetSetting ULTRA[] = {
    {"use_target", false}, {"video_kbps", std::int64_t{8200}}, {"audio_kbps", std::int64_t{192}},
    {"two_pass", true},    {"res", std::string_view("Keep")},
};
}  // namespace preset_settings

// The drop-down's order; the first is the default choice.
inline constexpr std::array<Preset, 4> PRESETS{{
    {"OBS (Balanced 30MB)", preset_settings::OBS},
    {"Twitch Alert (Small 15MB)", preset_settings::TWITCH},
    {"Kick Alert (Small 12MB)", preset_settings::KICK},
    {"Ultra Quality (Manual 8000k)", preset_settings::ULTRA},
}};

// The preset of that name, or nothing.
const Preset* find_preset(std::string_view name);

// The value the preset gives `key`, or nothing when it does not carry that key.
std::optional<PresetValue> preset_value(const Preset& preset, std::string_view key);

// The value as it is written into a description or a form field (30.0, 192, True, Keep).
std::string preset_value_text(const PresetValue& value);

// The description shown for the preset named `name` (which need not exist), lines joined by
// single line feeds.
std::string preset_description(std::string_view name);

}  // namespace tarvo
