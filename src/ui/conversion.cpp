#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <exception>
#include <system_error>
#include <thread>

#include "core/media_probe.h"
#include "core/number_text.h"
#include "core/path_text.h"
#include "core/size_math.h"
#include "encode/ffmpeg_job.h"
#include "encode/temporary_output.h"
#include "ui/app.h"
#include "ui/clip_plan.h"
#include "ui/constants.h"
#include "ui/conversion_rules.h"
#include "ui/dialogs.h"
#include "ui/job_link.h"
#include "ui/log_queue.h"
#include "ui/look_page.h"
#include "ui/qt_text.h"
#include "ui/queue_page.h"
#include "ui/speed_spin_box.h"

namespace tarvo {
namespace fs = std::filesystem;

namespace {

// The frame size the form asks for: keep, or a size from the table; nothing at all when the
// drop-down holds a label the table does not carry.
struct FrameChoice {
    bool keep;
    std::optional<FrameSize> size;
};

std::optional<FrameChoice> frame_choice(bool keep_box, const std::string& label) {
    if (keep_box || label == "Keep") return FrameChoice{true, std::nullopt};
    const ResolutionChoice* row = find_resolution(label);
    if (!row) return std::nullopt;
    return FrameChoice{false, row->size};
}

}  // namespace

std::string App::_field_text(const QLineEdit* field) { return trim(path_bytes(field->text())); }

std::string App::_path_field_text(const QLineEdit* field) {
    return path_field_text(path_bytes(field->text()));
}

bool App::_tools_present() {
    if (has_tool("ffmpeg") && has_tool("ffprobe")) return true;
    _error_box("Missing", "ffmpeg/ffprobe not found in PATH");
    return false;
}

bool App::_make_output_folder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!ec) return true;
    _error_box("Error", "Cannot create output folder: " + ec.message());
    return false;
}

std::optional<FormChoices> App::_read_form(const std::string* clip) {
    const std::optional<FrameChoice> frame =
        frame_choice(keep_res_var->isChecked(), to_utf8(res_combo->currentText()));
    if (!frame) {
        _error_box("Error", "Invalid resolution selection");
        return std::nullopt;
    }
    FormChoices form;
    form.keep_resolution = frame->keep;
    form.resolution_override = frame->size;
    form.audio_kbps = _audio_kbps();

    if (use_target_var->isChecked()) {
        if (clip) {
            const std::optional<TargetBitrate> bitrate =
                _bitrate_for_target(*clip, form.audio_kbps);
            if (!bitrate) return std::nullopt;
            form.target_mb = bitrate->target_mb;
            form.video_kbps = bitrate->video_kbps;
            vbit_entry->setText(to_qstring(whole_text(bitrate->video_kbps)));
        } else {
            form.target_mb = _target_mb();
            if (!form.target_mb) return std::nullopt;
        }
    } else {
        form.video_kbps = parse_whole(to_utf8(vbit_entry->text()));
        if (!form.video_kbps) {
            _error_box("Error", "Invalid video bitrate");
            return std::nullopt;
        }
    }
    form.fit_target = fit_target_var->isChecked();
    form.two_pass = twopass_var->isChecked();

    const std::optional<std::int64_t> speed = read_speed(to_utf8(speed_spin->text()));
    if (!speed) {
        // An unreadable speed would otherwise end the Start without a word.
        _error_box("Error", "Invalid speed");
        return std::nullopt;
    }
    form.speed = *speed;
    form.row_mt = rowmt_var->isChecked();
    return form;
}

void App::_start() {
    // Its button is disabled while a queue runs, whose clips' ends must not meet a job of
    // the form's own.
    if (_queue_run) return;
    if (!_tools_present()) return;

    const std::optional<std::string> existing = _existing_input("Input file not found");
    if (!existing) return;
    const std::string& input = *existing;

    const fs::path folder = output_folder_for(input, _path_field_text(folder_var));
    if (!_make_output_folder(folder)) return;
    const fs::path output =
        output_path_for(folder, output_name_for(input, _field_text(output_var)));
    std::string error;
    // The queue's clips are spared as well: a Start between two queues must not take one of
    // them for a left partial file.
    std::shared_ptr<TemporaryOutput> temporary =
        prepare_output(input, output, error, tab_queue->listed_files());
    if (!temporary) {
        _error_box("Error", error);
        return;
    }
    temporary->keep_aside_when_refused(
        [folder = output.parent_path(), stem = utf8_of(output.stem())] {
            return free_output_path(folder, stem, {});
        });

    const std::optional<FormChoices> form = _read_form(&input);
    if (!form) return;
    std::optional<ClipPlan> plan = plan_clip(*form, input, output, std::move(temporary), error);
    if (!plan) {
        _error_box("Error", error);
        return;
    }

    // The clip may have changed since it was chosen; the note beside it says what goes in now.
    _check_input_alpha(input);
    _launch(std::move(*plan));
}

void App::_launch(ClipPlan plan) {
    start_btn->setEnabled(false);
    stop_btn->setEnabled(true);
    tab_queue->set_busy(_queue_run.has_value(), true);
    status_var->setText(QStringLiteral("Running\u2026"));
    const std::uint64_t run = ++_runs;
    const EncodeSettings& settings = plan.settings;
    _begin_progress(settings);
    _log("Starting: " + utf8_of(settings.input_path) + " -> " + utf8_of(plan.output));
    _log("Video: " + whole_text(settings.video_kbps) + " kb/s | Audio: " +
         whole_text(settings.audio_kbps) + " kb/s | Two-pass: " + bool_text(settings.two_pass) +
         " | Speed: " + whole_text(settings.speed) + " | Row-mt: " + bool_text(settings.row_mt));

    // The job logs into the queue itself, never through the window, so it may outlive it.
    std::shared_ptr<LogQueue> queue = _log_queue;
    auto job = std::make_shared<FFmpegJob>(settings, [queue, run](const std::string& line) {
        queue->put({"info", line, run});
    });
    if (plan.size_limit) job->set_size_limit(*plan.size_limit);
    _job = job;

    std::shared_ptr<JobLink> link = _link;
    auto worker = [job, link, queue, output = plan.output,
                   temporary = std::move(plan.temporary)]() mutable {
        bool ok = false;
        std::optional<bool> transparent;
        try {
            std::string error;
            ok = run_replacing_output(*job, *temporary, error);
            if (!error.empty()) queue->put({"err", error});
            if (const std::optional<std::error_code>& refused = temporary->refused()) {
                queue->put({"warn", "Cannot replace " + utf8_of(output) + ": " +
                                        refused->message() + "; the new file is kept as " +
                                        utf8_of(temporary->final_path())});
            }
            // A queue's output may have taken another free name than the one it was given.
            output = temporary->final_path();
        } catch (const std::exception& e) {
            queue->put({"err", std::string("Exception: ") + e.what()});
            ok = false;
        } catch (...) {
            queue->put({"err", "Exception: unknown error"});
            ok = false;
        }
        temporary.reset();
        // Whether the output still lets something through. A stop ends the check as it ends
        // the job, and a check that fails says nothing: the conversion stands either way.
        if (ok) {
            try {
                transparent = job->output_has_transparency(output);
            } catch (const std::exception&) {
                transparent.reset();
            }
        }
        link->with_window([ok, transparent, &output](App* app) {
            QMetaObject::invokeMethod(
                app, [app, ok, output, transparent] { app->_finalize(ok, output, transparent); },
                Qt::QueuedConnection);
        });
        link->worker_finished();
        job.reset();
        link.reset();
        queue.reset();
        worker_thread_ended();
    };

    _link->worker_started();
    try {
        _worker_thread = launch_worker(std::move(worker));
    } catch (const std::exception& e) {
        // Typically std::system_error: no thread to be had. The window must not stay stuck
        // in a run that never began.
        _link->worker_finished();
        worker_thread_ended();
        _end_progress(false);
        _log(std::string("Exception: ") + e.what(), "err");
        if (_queue_run) {
            _queue_clip_ended(std::nullopt, std::nullopt);
            return;
        }
        stop_btn->setEnabled(false);
        start_btn->setEnabled(true);
        tab_queue->set_busy(false, false);
        status_var->setText(QStringLiteral("Error"));
    }
}

void App::_finalize(bool ok, const fs::path& output_path, std::optional<bool> transparent) {
    // A queue keeps the buttons of a run until its last clip has ended.
    const bool in_queue = _queue_run.has_value();
    if (!in_queue) {
        stop_btn->setEnabled(false);
        start_btn->setEnabled(true);
        tab_queue->set_busy(false, false);
    }

    std::error_code ec;
    std::uintmax_t size = 0;
    bool present = ok && fs::exists(output_path, ec);
    if (present) {
        size = fs::file_size(output_path, ec);
        present = !ec;
    }
    _end_progress(present);
    if (!present) {
        _log("Conversion failed or stopped.", "err");
        if (in_queue) {
            _queue_clip_ended(std::nullopt, std::nullopt);
            return;
        }
        status_var->setText(QStringLiteral("Error"));
        return;
    }
    const std::string size_text = human_size_bytes(byte_count(size));
    _log("Success: " + utf8_of(output_path) + " (" + size_text + ")");
    if (transparent == true) {
        _log("Transparency: kept");
    } else if (transparent == false) {
        _log("Transparency: none, the output is fully opaque", "warn");
    }
    // A clip of the queue is seen on the Look page, too, once it is the input.
    if (_job) tab_look->show_conversion(_job->settings.input_path, output_path);
    if (in_queue) {
        _queue_clip_ended(byte_count(size), transparent, output_path);
        return;
    }
    status_var->setText(QStringLiteral("Ready"));
    _dialogs->info_box(this, QStringLiteral("Done"),
                       to_qstring("Finished. Output size: " + size_text));
}

void App::_stop_for_close() {
    // The encoder must not outlive the window; main waits for the worker to tidy up.
    if (_job && job_running()) _job->stop(close_kill_grace);
}

void App::_stop() {
    // The running clip ends; the ones after it stay waiting. Between two clips there is no
    // job to stop, and the queue ends before the next one.
    if (_queue_run) _queue_run->stopping = true;
    if (!_job) return;
    _log("Stopping\u2026", "warn");
    status_var->setText(QStringLiteral("Stopping\u2026"));
    _job->stop();
}

}  // namespace tarvo
