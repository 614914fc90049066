#pragma once

#include <QPoint>
#include <QSize>
#include <QString>
#include <optional>

namespace tarvo {

// What the window keeps from one run to the next. Reading replaces only what the file holds
// in a readable form, so the values the window was built with stay for everything else.
struct RememberedSettings {
    QString output_name;
    QString folder;
    bool keep_resolution = true;
    QString resolution;
    int speed = 1;
    bool use_target = true;
    QString target_mb;
    QString video_kbps;
    QString audio_kbps;
    bool two_pass = true;
    bool row_mt = true;
    bool fit_target = true;
    QString preset;
    // Where each file dialog was last left.
    QString input_dialog_folder;
    QString folder_dialog_folder;
    QString queue_dialog_folder;
    // The window's normal (not maximised) size and the position of its frame.
    std::optional<QSize> window_size;
    std::optional<QPoint> window_position;
    bool maximized = false;
};

// "$XDG_CONFIG_HOME/Alvenna/Tarvo Studio.conf" wherever that variable names a folder (on Linux
// ~/.config when it does not), else under the system's own folder for settings; in INI format
// everywhere.
// Looked up afresh at each call, so that a changed XDG_CONFIG_HOME counts.
QString remembered_settings_file();

// Never throws and never waits on the file: one that is missing, not a plain file, too large
// or not INI at all leaves `into` as it is, and so does each value that does not read.
void read_remembered_settings(RememberedSettings& into);

// Replaces the file's whole content; whether it could be written.
bool write_remembered_settings(const RememberedSettings& from);

}  // namespace tarvo
