#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <exception>

#include "core/media_probe.h"
#include "core/number_text.h"
#include "core/path_text.h"
#include "encode/encode_settings.h"
#include "ui/app.h"
#include "ui/console_text_view.h"
#include "ui/constants.h"
#include "ui/dialogs.h"
#include "ui/folder_of.h"
#include "ui/grid_place.h"
#include "ui/qt_text.h"
#include "ui/speed_spin_box.h"

namespace tarvo {
namespace {

constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;
// No horizontal flag is given, so the widget stretches over the full width of its cells.
constexpr Qt::Alignment kAcross = Qt::AlignVCenter;
// An empty alignment lets the widget fill its cells in both directions.
constexpr Qt::Alignment kFill = {};

// QLineEdit's own size hint is made for 17 'x' characters.
const QString kLineEditHintText(17, QLatin1Char('x'));

// The parent owns the entry and deletes it. The object name lets the widget be found by name and
// is read as Latin-1.
QLineEdit* make_entry(const char* name, const QString& text, QWidget* parent) {
    auto* entry = new QLineEdit(text, parent);
    entry->setObjectName(QLatin1String(name));
    return entry;
}

void set_entry_width(QLineEdit* entry, int chars) {
    entry->setFixedWidth(width_for_chars(entry, kLineEditHintText, chars));
}

// Unlike a fixed width, a minimum lets the entry grow with its column.
void set_entry_min_width(QLineEdit* entry, int chars) {
    entry->setMinimumWidth(width_for_chars(entry, kLineEditHintText, chars));
}

// Boxes start ticked, so the form opens keeping the resolution, computing the bitrate from the
// target size, and with two-pass and row-mt on. A new box that should start clear must be unticked
// by its caller.
QCheckBox* make_check(const char* name, const QString& text, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    box->setChecked(true);
    return box;
}

}  // namespace

void App::_build_tab_convert() {
    QGridLayout* grid = inner_frame_grid(tab_convert, 10);
    QWidget* form = grid->parentWidget();
    // Each label names its control for the accessibility tools (a screen reader), which
    // otherwise announce a bare "edit" or the combo box's current item alone.
    const auto label = [form](const char* text, QWidget* control = nullptr) {
        auto* made = new QLabel(QString::fromUtf8(text), form);
        made->setBuddy(control);
        return made;
    };

    grid_place(grid, label("Input file:"), {0, 0}, kLeft, 0, 6);
    // The entry and the transparency note share the cell, the entry taking the extra width.
    auto* input_cell = new QWidget(form);
    auto* input_row = new QHBoxLayout(input_cell);
    input_row->setContentsMargins(0, 0, 0, 0);
    input_row->setSpacing(8);
    input_var = make_entry("input_var", QString(), input_cell);
    set_entry_min_width(input_var, 70);
    input_row->addWidget(input_var, 1);
    alpha_info = new QLabel(input_cell);
    alpha_info->setObjectName(QStringLiteral("alpha_info"));
    alpha_info->setContentsMargins(0, 0, 6, 0);
    // The note gives way to the field in a narrow window (its whole text is its tooltip):
    // the window's minimum size is less than the field and the note's together.
    alpha_info->setMinimumWidth(1);
    // Hidden while it has nothing to say, so that the field keeps the whole cell.
    alpha_info->hide();
    input_row->addWidget(alpha_info, 0);
    grid_place(grid, input_cell, {0, 1, 1, 4}, kAcross, 0, 6);
    browse_input_btn = make_button("browse_input_btn", QStringLiteral("Browse\u2026"), form);
    grid_place(grid, browse_input_btn, {0, 5}, kRight, 0, 6);

    output_var = make_entry("output_var", QStringLiteral("output.webm"), form);
    set_entry_width(output_var, 30);
    grid_place(grid, label("Output name:", output_var), {1, 0}, kLeft, 0, 6);
    grid_place(grid, output_var, {1, 1}, kLeft, 0, 6);
    folder_var = make_entry("folder_var", QString(), form);
    set_entry_min_width(folder_var, 40);
    grid_place(grid, label("Save folder:", folder_var), {1, 2}, kLeft, 0, 6);
    grid_place(grid, folder_var, {1, 3, 1, 2}, kAcross, 0, 6);
    browse_folder_btn = make_button("browse_folder_btn", QStringLiteral("Browse\u2026"), form);
    grid_place(grid, browse_folder_btn, {1, 5}, kRight, 0, 6);

    keep_res_var = make_check("keep_res_var", QStringLiteral("Keep original resolution"), form);
    grid_place(grid, keep_res_var, {2, 0, 1, 2}, kLeft, 6, 6);
    QStringList labels;
    for (const ResolutionChoice& choice : VIDEO_RES_PRESETS) labels << to_qstring(choice.label);
    res_combo = make_choice_list("res_choice", labels, 12, form);
    grid_place(grid, label("Resolution:", res_combo), {2, 2}, kLeft, 6, 6);
    grid_place(grid, res_combo, {2, 3}, kLeft, 6, 6);
    speed_spin = new SpeedSpinBox(form);
    speed_spin->setObjectName(QStringLiteral("speed_var"));
    speed_spin->setRange(static_cast<int>(lowest_speed), static_cast<int>(highest_speed));
    speed_spin->setValue(1);
    // Qt sizes a spin box for its widest bound plus a blank.
    speed_spin->setFixedWidth(width_for_chars(speed_spin, QStringLiteral("8 "), 5));
    grid_place(grid, label("Speed:", speed_spin), {2, 4}, kRight, 6, 6);
    grid_place(grid, speed_spin, {2, 5}, kRight, 6, 6);

    use_target_var = make_check("use_target_var",
                                QStringLiteral("Compute bitrate from target filesize (MB)"), form);
    grid_place(grid, use_target_var, {3, 0, 1, 3}, kLeft);
    target_entry = make_entry("target_var", QStringLiteral("30"), form);
    set_entry_width(target_entry, 8);
    grid_place(grid, label("Target (MB):", target_entry), {3, 3}, kRight);
    grid_place(grid, target_entry, {3, 4}, kLeft);
    preview_btn = make_button("preview_btn", QStringLiteral("Preview"), form);
    grid_place(grid, preview_btn, {3, 5}, kRight);

    vbit_entry = make_entry("vbit_var", QStringLiteral("8200"), form);
    set_entry_width(vbit_entry, 10);
    grid_place(grid, label("Video bitrate (kb/s):", vbit_entry), {4, 0}, kLeft);
    grid_place(grid, vbit_entry, {4, 1}, kLeft);
    abit_entry = make_entry("abit_var", QStringLiteral("192"), form);
    set_entry_width(abit_entry, 10);
    grid_place(grid, label("Audio bitrate (kb/s):", abit_entry), {4, 2}, kLeft);
    grid_place(grid, abit_entry, {4, 3}, kLeft);
    twopass_var = make_check("twopass_var", QStringLiteral("Two-pass (recommended)"), form);
    grid_place(grid, twopass_var, {4, 4, 1, 2}, kRight);

    rowmt_var = make_check("rowmt_var", QStringLiteral("Row-mt"), form);
    grid_place(grid, rowmt_var, {5, 0}, kLeft);
    calculate_btn = make_button("calculate_btn", QStringLiteral("Calculate bitrate"), form);
    grid_place(grid, calculate_btn, {5, 3}, kRight);
    start_btn = make_button("start_btn", QStringLiteral("Start Conversion"), form);
    grid_place(grid, start_btn, {5, 4}, kRight);
    stop_btn = make_button("stop_btn", QStringLiteral("Stop"), form);
    stop_btn->setEnabled(false);
    grid_place(grid, stop_btn, {5, 5}, kRight);

    auto* log_view = new ConsoleTextView(120, 22, form);
    log_view->setObjectName(QStringLiteral("log_text"));
    log_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    log_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    log_view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Like the classic text widget: no undo history, which would otherwise keep a second copy
    // of everything the log ever showed.
    log_view->setUndoRedoEnabled(false);
    log_text = log_view;
    grid_place(grid, label("Log:", log_text), {6, 0}, kLeft, 10, 0);
    grid_place(grid, log_text, {7, 0, 1, 6}, kFill, 6, 0);

    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(7, 1);

    // The input field sits in a cell of its own beside the transparency note, out of its
    // label's reach as a buddy; the two Browse buttons would read the same.
    input_var->setAccessibleName(QStringLiteral("Input file"));
    browse_input_btn->setAccessibleName(QStringLiteral("Browse for the input file"));
    browse_folder_btn->setAccessibleName(QStringLiteral("Browse for the save folder"));

    connect(browse_input_btn, &QPushButton::clicked, this, &App::_browse_input);
    // A path typed by hand is not the clip the note was made for.
    connect(input_var, &QLineEdit::textEdited, this, [this] {
        alpha_info->clear();
        alpha_info->hide();
    });
    connect(browse_folder_btn, &QPushButton::clicked, this, &App::_browse_folder);
    connect(keep_res_var, &QCheckBox::toggled, this, &App::_sync_ui_states);
    connect(use_target_var, &QCheckBox::toggled, this, &App::_sync_ui_states);
    connect(preview_btn, &QPushButton::clicked, this, &App::_preview);
    connect(calculate_btn, &QPushButton::clicked, this, &App::_calculate_bitrate);
    connect(start_btn, &QPushButton::clicked, this, &App::_start);
    connect(stop_btn, &QPushButton::clicked, this, &App::_stop);

    _sync_ui_states();
}

void App::_sync_ui_states() {
    if (keep_res_var->isChecked()) {
        // "Keep" is a label of the preset table, so the lookup finds it. Clearing the box later
        // leaves the list on "Keep" until another size is picked, and frame_choice() treats that
        // label as keeping the size, too.
        res_combo->setCurrentIndex(res_combo->findText(QStringLiteral("Keep")));
        res_combo->setEnabled(false);
    } else {
        res_combo->setEnabled(true);
    }
    const bool target_mode = use_target_var->isChecked();
    // Exactly one of the two fields is open: the bitrate is either typed or worked out from the
    // target size.
    vbit_entry->setEnabled(!target_mode);
    target_entry->setEnabled(target_mode);
}

void App::_browse_input() {
    const auto chosen = _dialogs->open_file_in(this, QStringLiteral("Select input video"),
                                               clip_file_filters(), _input_dialog_folder);
    // A cancelled dialog leaves the form and the remembered folder as they were.
    if (!chosen || chosen->isEmpty()) return;
    // The next dialog opens where this clip was found.
    _input_dialog_folder = dialog_folder_of(*chosen);
    _use_input_file(*chosen);
}

// Puts a clip into the form and reports on it in the log. The path and folder are set before the
// probe, so a clip that cannot be read still stays in the form with only a warning logged. The
// probe runs within this call, and the window waits for it.
void App::_use_input_file(const QString& chosen) {
    input_var->setText(chosen);
    const std::string path = path_bytes(chosen);
    // The save folder follows each new clip, replacing a folder typed or browsed earlier.
    folder_var->setText(path_text(folder_of(path_from_utf8(path))));
    try {
        const ProbeResult probe = ffprobe_get_duration_and_resolution(path);
        _log("Detected: " + fixed_text(probe.duration, 2) + "s, " + whole_text(probe.width) + "x" +
             whole_text(probe.height));
    } catch (const std::exception& e) {
        _log(std::string("ffprobe failed: ") + e.what(), "warn");
        // A clip ffprobe could not read tells nothing of its alpha either, and asking again
        // would keep the window waiting a second time on a source that never answers.
        _show_input_alpha(std::nullopt);
        return;
    }
    // An empty text means there is nothing to warn of. _start() runs the same check again but
    // drops the text, wanting only the updated note.
    if (const std::string warning = _check_input_alpha(path); !warning.empty()) {
        _log(warning, "warn");
    }
}

void App::_browse_folder() {
    const auto chosen = _dialogs->choose_folder_in(this, QStringLiteral("Choose output folder"),
                                                   _folder_dialog_folder);
    if (!chosen || chosen->isEmpty()) return;
    // Kept apart from the input dialog's folder, so that browsing for one does not move the other.
    _folder_dialog_folder = *chosen;
    folder_var->setText(*chosen);
}

}  // namespace tarvo
