#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>

#include "core/file_replace.h"
#include "core/number_text.h"
#include "core/path_text.h"
#include "encode/temporary_output.h"
#include "ui/app.h"
#include "ui/conversion_rules.h"
#include "ui/folder_of.h"
#include "ui/qt_text.h"
#include "ui/queue_page.h"

namespace tarvo {
namespace fs = std::filesystem;

void App::_convert_all() {
    // Start's button stays disabled from a launch until its end has been reported, which may
    // come a moment after the worker is done.
    if (_queue_run || job_running() || !start_btn->isEnabled()) return;
    if (!tab_queue->has_waiting()) {
        _log("No clips are waiting in the queue", "warn");
        return;
    }
    if (!_tools_present()) return;
    // The form as it is now serves the whole run; later edits reach only the next one.
    std::optional<fs::path> folder;
    if (const std::string text = _path_field_text(folder_var); !text.empty()) {
        folder = output_folder_for(std::string(), text);
        if (!_make_output_folder(*folder)) return;
    }
    const std::optional<FormChoices> form = _read_form(nullptr);
    if (!form) return;

    _queue_run.emplace();
    _queue_run->form = *form;
    _queue_run->folder = folder;
    start_btn->setEnabled(false);
    stop_btn->setEnabled(true);
    tab_queue->set_busy(true, true);
    status_var->setText(QStringLiteral("Running\u2026"));
    _queue_next();
}

void App::_queue_next() {
    if (!_queue_run) return;
    QueueRun& queue = *_queue_run;
    const std::optional<QueuePage::Clip> clip =
        queue.stopping ? std::nullopt : tab_queue->take_next();
    if (!clip) {
        _end_queue();
        return;
    }
    const std::string input = path_bytes(clip->path);
    const fs::path input_path = path_from_utf8(input);
    std::string error;
    std::optional<ClipPlan> plan;
    if (!names_something(input)) {
        error = "Input file not found";
    } else {
        const fs::path folder = queue.folder ? *queue.folder : folder_of(input_path);
        const std::string stem = utf8_of(input_path.stem());
        std::optional<fs::path> output;
        if (same_file_on_disk(input_path, folder / path_from_utf8(stem + ".webm"))) {
            error = OVERWRITES_INPUT_TEXT;
        } else if (output = free_output_path(folder, stem, queue.taken); !output) {
            error = "No free name for the output in " + utf8_of(folder);
        } else {
            queue.taken.push_back(*output);
            tab_queue->show_running(converting_status(QString()), path_text(*output));
            std::shared_ptr<TemporaryOutput> temporary =
                prepare_output(input, *output, error, tab_queue->listed_files());
            if (temporary) {
                // The name was free; a file that takes it meanwhile (another copy of
                // the program converting into this folder) is not replaced.
                temporary->keep_what_appears([folder, stem, taken = queue.taken] {
                    return free_output_path(folder, stem, taken);
                });
                plan = plan_clip(queue.form, input, *output, temporary, error);
            }
        }
    }
    if (plan) {
        _launch(std::move(*plan));
        return;
    }
    // A clip that cannot be converted ends here; the queue goes on with the next.
    _log("Cannot convert " + utf8_of(fs::path(input_path).make_preferred()) + ": " + error, "err");
    ++queue.failed;
    tab_queue->finish_running(failed_status());
    // The next clip is taken from the event loop, so that a Stop or a close lands between two
    // clips whose probes each kept the window waiting (a stalled share).
    QMetaObject::invokeMethod(this, &App::_queue_next, Qt::QueuedConnection);
}

void App::_queue_clip_ended(std::optional<std::int64_t> size, std::optional<bool> transparent,
                            const fs::path& output) {
    QueueRun& queue = *_queue_run;
    if (size) {
        ++queue.done;
        tab_queue->finish_running(done_status(*size, transparent), path_text(output));
    } else if (queue.stopping) {
        ++queue.stopped;
        tab_queue->finish_running(stopped_status());
    } else {
        ++queue.failed;
        tab_queue->finish_running(failed_status());
    }
    // The next clip starts from the event loop, so that the window shows this one's end first.
    QMetaObject::invokeMethod(this, &App::_queue_next, Qt::QueuedConnection);
}

void App::_end_queue() {
    // Copied because the reset destroys the run, while its counts are still needed for the log.
    const QueueRun queue = *_queue_run;
    _queue_run.reset();
    stop_btn->setEnabled(false);
    start_btn->setEnabled(true);
    tab_queue->set_busy(false, false);
    _log("Queue finished: " + whole_text(queue.done) + " done, " + whole_text(queue.failed) +
         " failed, " + whole_text(queue.stopped) + " stopped");
    status_var->setText(QStringLiteral("Ready"));
}

}  // namespace tarvo
