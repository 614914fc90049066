/*
 * Connects the queue tab to the window: picked files become waiting clips, and closing the window
 * saves the settings and lets no further clip start.
 */
#include <QPushButton>

#include "core/number_text.h"
#include "ui/app.h"
#include "ui/dialogs.h"
#include "ui/queue_page.h"

namespace tarvo {

void App::_build_tab_queue() {
    connect(tab_queue->add_btn, &QPushButton::clicked, this, &App::_add_clips);
    connect(tab_queue->start_btn, &QPushButton::clicked, this, &App::_convert_all);
    connect(tab_queue->stop_btn, &QPushButton::clicked, this, &App::_stop);
}

void App::_add_clips() {
    const QStringList chosen = _dialogs->open_files_in(
        this, QStringLiteral("Add clips to the queue"), clip_file_filters(), _queue_dialog_folder);
    // A cancelled dialog gives an empty list; leaving here keeps the remembered folder and guards
    // front().
    if (chosen.isEmpty()) return;
    _queue_dialog_folder = dialog_folder_of(chosen.front());
    _queue_clips(chosen);
}

void App::_queue_clips(const QStringList& paths) {
    tab_queue->add_clips(paths);
    const auto count = static_cast<std::int64_t>(paths.size());
    _log("Added " + whole_text(count) + (count == 1 ? " clip" : " clips") + " to the queue");
}

void App::_window_closing() {
    _remember_settings();
    // _queue_next checks this flag before it takes a clip, so no other is launched after the
    // current one.
    if (_queue_run) _queue_run->stopping = true;
}

}  // namespace tarvo
