/*
 * Builds the tab where a preset is picked and described, and copies the picked preset into the
 * Converter tab's fields. The drop-down's text is the only record of the choice: the description
 * and the apply step both look the preset up by it. Applying writes the other tab's widgets
 * directly, so these must exist before the button can be clicked.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "ui/app.h"
#include "ui/console_text_view.h"
#include "ui/grid_place.h"
#include "ui/presets.h"
#include "ui/qt_text.h"
#include "ui/theme.h"

namespace tarvo {

void App::_build_tab_presets() {
    QGridLayout* grid = inner_frame_grid(tab_presets, 14);
    QWidget* frame = grid->parentWidget();
    constexpr Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;

    auto* caption =
        new QLabel(QStringLiteral("Choose a preset and apply it to the Converter tab."), frame);
    set_style_name(caption, STYLE_SUB);
    grid_place(grid, caption, {0, 0}, left);

    QStringList names;
    for (const Preset& preset : PRESETS) names << to_qstring(preset.name);
    preset_combo = make_choice_list("preset_choice", names, 40, frame);
    grid_place(grid, preset_combo, {1, 0}, left, 12, 6);

    apply_preset_btn = make_button("apply_preset_btn", QStringLiteral("Apply Preset"), frame);
    grid_place(grid, apply_preset_btn, {2, 0}, left);

    auto* info = new ConsoleTextView(0, 18, frame);
    info->setObjectName(QStringLiteral("preset_info"));
    info->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    info->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    preset_info = info;
    grid_place(grid, preset_info, {3, 0}, {}, 12, 0);
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(0, 1);

    caption->setBuddy(preset_combo);
    preset_info->setAccessibleName(QStringLiteral("Preset settings"));
    // The first description is drawn by hand, because the drop-down got its names before its
    // signals were connected. It reads the drop-down and fills the text view, so both must exist
    // by now.
    _render_preset_info();
    // A pick re-renders even when it is the name already shown; a change made by code shows
    // as well, so the description never disagrees with the drop-down.
    connect(preset_combo, &QComboBox::activated, this, &App::_render_preset_info);
    connect(preset_combo, &QComboBox::currentIndexChanged, this, &App::_render_preset_info);
    connect(apply_preset_btn, &QPushButton::clicked, this, &App::_apply_preset);
}

void App::_render_preset_info() {
    preset_info->setPlainText(to_qstring(preset_description(to_utf8(preset_combo->currentText()))));
}

// Writes only the keys the preset carries, so other fields keep what they hold; an unknown name
// changes nothing, not even the current tab.
void App::_apply_preset() {
    const std::string name = to_utf8(preset_combo->currentText());
    const Preset* preset = find_preset(name);
    if (!preset || preset->settings.empty()) return;
    nb->setCurrentWidget(tab_convert);

    const auto text_of = [](const PresetValue& value) {
        return to_qstring(preset_value_text(value));
    };
    // Drop-down and check box move together: Keep ticks the box, 1280x720 unticks it.
    if (const auto res = preset_value(*preset, "res")) {
        const QString label = text_of(*res);
        res_combo->setCurrentText(label);
        keep_res_var->setChecked(label == QStringLiteral("Keep"));
    }
    if (const auto audio = preset_value(*preset, "audio_kbps"))
        abit_entry->setText(text_of(*audio));
    if (const auto two_pass = preset_value(*preset, "two_pass")) {
        // The preset must hold a bool here, since std::get throws on another type.
        twopass_var->setChecked(std::get<bool>(*two_pass));
    }
    if (const auto use_target = preset_value(*preset, "use_target")) {
        use_target_var->setChecked(std::get<bool>(*use_target));
    }
    // A size target switches target mode on by itself: the OBS preset has no use_target, yet its
    // 30.0 leaves the box ticked.
    if (const auto target = preset_value(*preset, "target_mb")) {
        use_target_var->setChecked(true);
        target_entry->setText(text_of(*target));
    }
    // Comes last, so a preset with both a target and a video bitrate would end in manual mode.
    if (const auto video = preset_value(*preset, "video_kbps")) {
        use_target_var->setChecked(false);
        vbit_entry->setText(text_of(*video));
    }
    _sync_ui_states();
    _log("Applied preset: " + name);
}

}  // namespace tarvo
