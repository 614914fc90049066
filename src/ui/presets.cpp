/*
 * Finds presets and their settings by exact name and turns the values into text for descriptions
 * and form fields.
 */
#include "ui/presets.h"

#include "core/number_text.h"

namespace tarvo {

// The result points into the constant PRESETS table, so it stays valid for the whole run.
const Preset* find_preset(std::string_view name) {
    for (const Preset& preset : PRESETS) {
        if (preset.name == name) return &preset;
    }
    return nullptr;
}

std::optional<PresetValue> preset_value(const Preset& preset, std::string_view key) {
    for (const PresetSetting& setting : preset.settings) {
        if (setting.key == key) return setting.value;
    }
    return std::nullopt;
}

// The type held picks the writer: 30.0 goes through float_text, 192 through whole_text.
std::string preset_value_text(const PresetValue& value) {
    struct Writer {
        std::string operator()(bool v) const { return bool_text(v); }
        std::string operator()(std::int64_t v) const { return whole_text(v); }
        std::string operator()(double v) const { return float_text(v); }
        std::string operator()(std::string_view v) const { return std::string(v); }
    };
    return std::visit(Writer{}, value);
}

// An unknown name still gets the heading and "Settings:", with no lines below.
std::string preset_description(std::string_view name) {
    std::string text = "Preset: " + std::string(name) + "\n\nSettings:";
    if (const Preset* preset = find_preset(name)) {
        for (const PresetSetting& setting : preset->settings) {
            text += "\n- " + std::string(setting.key) + ": " + preset_value_text(setting.value);
        }
    }
    return text;
}

}  // namespace tarvo
