#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <algorithm>

#include "ui/app.h"
#include "ui/settings_store.h"
#include "ui/speed_spin_box.h"

namespace tarvo {
namespace {

// The screen on which a window whose inside starts at `position` could still be grabbed: the
// one under the middle of its top edge, if any is there as the screens are now.
const QScreen* screen_under_title(const QPoint& position, const QSize& size) {
    const QPoint title(position.x() + size.width() / 2, position.y() + 10);
    const QList<QScreen*> screens = QGuiApplication::screens();
    const auto found = std::find_if(screens.begin(), screens.end(), [&](const QScreen* screen) {
        return screen->availableGeometry().contains(title);
    });
    return found == screens.end() ? nullptr : *found;
}

}  // namespace

RememberedSettings App::_settings_now() const {
    RememberedSettings now;
    now.output_name = output_var->text();
    now.folder = folder_var->text();
    now.keep_resolution = keep_res_var->isChecked();
    now.resolution = res_combo->currentText();
    now.speed = speed_spin->value();
    now.use_target = use_target_var->isChecked();
    now.target_mb = target_entry->text();
    now.video_kbps = vbit_entry->text();
    now.audio_kbps = abit_entry->text();
    now.two_pass = twopass_var->isChecked();
    now.row_mt = rowmt_var->isChecked();
    now.fit_target = fit_target_var->isChecked();
    now.preset = preset_combo->currentText();
    now.input_dialog_folder = _input_dialog_folder;
    now.folder_dialog_folder = _folder_dialog_folder;
    now.queue_dialog_folder = _queue_dialog_folder;
    now.maximized = isMaximized();
    // A maximised window is remembered at the size and place it goes back to. The place is
    // that of the window's inside, which is what a maximised window's normal geometry gives,
    // and it is put back as such: the frame around it is the window manager's (a maximised
    // window may lose its borders), and mixing the two moved the window at every close.
    const QRect normal = now.maximized ? normalGeometry() : geometry();
    if (normal.isValid()) {
        now.window_size = normal.size();
        now.window_position = normal.topLeft();
    }
    return now;
}

void App::_restore_settings() {
    RememberedSettings kept = _settings_now();
    kept.window_size.reset();
    kept.window_position.reset();
    read_remembered_settings(kept);

    output_var->setText(kept.output_name);
    folder_var->setText(kept.folder);
    keep_res_var->setChecked(kept.keep_resolution);
    res_combo->setCurrentText(kept.resolution);
    speed_spin->setValue(kept.speed);
    use_target_var->setChecked(kept.use_target);
    target_entry->setText(kept.target_mb);
    vbit_entry->setText(kept.video_kbps);
    abit_entry->setText(kept.audio_kbps);
    twopass_var->setChecked(kept.two_pass);
    rowmt_var->setChecked(kept.row_mt);
    fit_target_var->setChecked(kept.fit_target);
    preset_combo->setCurrentText(kept.preset);
    _input_dialog_folder = kept.input_dialog_folder;
    _folder_dialog_folder = kept.folder_dialog_folder;
    _queue_dialog_folder = kept.queue_dialog_folder;
    _sync_ui_states();

    bool cut = false;
    if (kept.window_size) {
        QSize size = *kept.window_size;
        // A size kept on a larger screen is held to the one the window opens on, or its
        // buttons and title bar would lie beyond the screen's edges.
        const QScreen* screen =
            kept.window_position ? screen_under_title(*kept.window_position, size) : nullptr;
        if (!screen) screen = QGuiApplication::primaryScreen();
        if (screen) {
            const QSize room = screen->availableGeometry().size();
            cut = size.width() > room.width() || size.height() > room.height();
            size = size.boundedTo(room);
        }
        resize(size.expandedTo(minimumSize()));
    }
    // A window that had to be cut opens maximised: the window manager, which knows how tall
    // its frame is, then fits it to the screen with its title bar and status bar in view.
    if (kept.window_position && !cut && screen_under_title(*kept.window_position, size())) {
        setGeometry(QRect(*kept.window_position, size()));
    }
    if (kept.maximized || cut) setWindowState(windowState() | Qt::WindowMaximized);
}

// The file is left alone when it already holds exactly these values.
void App::_remember_settings() const { write_remembered_settings(_settings_now()); }

}  // namespace tarvo
