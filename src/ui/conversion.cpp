#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <algorithm>
#include <exception>
#include <limits>
#include <system_error>
#include <thread>

#include "core/media_probe.h"
#include "core/number_text.h"
#include "core/size_math.h"
#include "encode/ffmpeg_job.h"
#include "encode/temporary_output.h"
#include "ui/app.h"
#include "ui/constants.h"
#include "ui/conversion_rules.h"
#include "ui/dialogs.h"
#include "ui/job_link.h"
#include "ui/log_queue.h"
#include "ui/look_page.h"
#include "ui/qt_text.h"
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

std::string field_text(const QLineEdit* field) { return trim(path_bytes(field->text())); }

// Bytes free for an ordinary user on the file system that holds `folder`; nothing when the
// system does not say.
std::optional<std::uintmax_t> free_bytes(const fs::path& folder) {
    std::error_code ec;
    const fs::space_info space = fs::space(folder, ec);
    if (ec || space.available == static_cast<std::uintmax_t>(-1)) return std::nullopt;
    return space.available;
}

std::int64_t saturated(std::uintmax_t n) {
    return static_cast<std::int64_t>(
        std::min<std::uintmax_t>(n, std::numeric_limits<std::int64_t>::max()));
}

}  // namespace

void App::_start() {
    if (!has_tool("ffmpeg") || !has_tool("ffprobe")) {
        _error_box("Missing", "ffmpeg/ffprobe not found in PATH");
        return;
    }

    const std::optional<std::string> existing = _existing_input("Input file not found");
    if (!existing) return;
    const std::string& input = *existing;

    const fs::path folder = output_folder_for(input, field_text(folder_var));
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        _error_box("Error", "Cannot create output folder: " + ec.message());
        return;
    }
    const fs::path output = output_path_for(folder, output_name_for(input, field_text(output_var)));
    // The encoder writes beside the output and the result takes its name only when it is
    // whole, so an earlier file survives a stop or a failure. Making that file now also
    // finds an unwritable folder before a whole first pass has been spent on it.
    std::shared_ptr<TemporaryOutput> temporary;
    try {
        temporary = std::make_shared<TemporaryOutput>(output);
    } catch (const std::system_error& e) {
        _error_box("Error", "Cannot write to the output folder: " + e.code().message());
        return;
    }
    // ffmpeg would truncate the very clip it is about to read.
    if (names_same_file(input, output)) {
        _error_box("Error", "Output file would overwrite the input file");
        return;
    }

    const std::optional<FrameChoice> frame =
        frame_choice(keep_res_var->isChecked(), to_utf8(res_combo->currentText()));
    if (!frame) {
        _error_box("Error", "Invalid resolution selection");
        return;
    }

    const std::int64_t audio_k = _audio_kbps();

    std::int64_t video_k = 0;
    // The size the output must keep to, when the form asks for that.
    std::optional<std::int64_t> size_limit;
    // What the finished file will take on the disk, as far as it can be told beforehand.
    std::optional<std::int64_t> needed_bytes;
    if (use_target_var->isChecked()) {
        const std::optional<TargetBitrate> bitrate = _bitrate_for_target(input, audio_k);
        if (!bitrate) return;
        video_k = bitrate->video_kbps;
        needed_bytes = size_limit_bytes(bitrate->target_mb);
        if (fit_target_var->isChecked()) size_limit = needed_bytes;
        vbit_entry->setText(to_qstring(whole_text(video_k)));
    } else {
        const std::optional<std::int64_t> fixed = parse_whole(to_utf8(vbit_entry->text()));
        if (!fixed) {
            _error_box("Error", "Invalid video bitrate");
            return;
        }
        video_k = *fixed;
        // Without a duration there is no estimate; the encoder then finds out for itself.
        try {
            const ProbeResult probe = ffprobe_get_duration_and_resolution(input);
            needed_bytes =
                size_limit_bytes(estimate_output_size_mb(probe.duration, video_k, audio_k));
        } catch (const std::exception&) {
            needed_bytes.reset();
        }
    }

    const fs::path output_folder = temporary->path().parent_path();
    if (const std::optional<std::uintmax_t> free = free_bytes(output_folder);
        needed_bytes && free && saturated(*free) < *needed_bytes) {
        _error_box("Error", "Not enough free space in " + output_folder.string() + ": about " +
                                human_size_bytes(*needed_bytes) + " needed, " +
                                human_size_bytes(saturated(*free)) + " free");
        return;
    }

    const bool two_pass = twopass_var->isChecked();
    const std::optional<std::int64_t> speed = read_speed(to_utf8(speed_spin->text()));
    if (!speed) {
        // An unreadable speed would otherwise end the Start without a word.
        _error_box("Error", "Invalid speed");
        return;
    }
    const bool row_mt = rowmt_var->isChecked();

    EncodeSettings settings{
        .input_path = fs::path(input).make_preferred(),
        .output_path = temporary->path(),
        .video_kbps = video_k,
        .audio_kbps = audio_k,
        .keep_resolution = frame->keep,
        .resolution_override = frame->size,
        .two_pass = two_pass,
        .speed = *speed,
        .row_mt = row_mt,
    };

    // The clip may have changed since it was chosen; the note beside it says what goes in now.
    _check_input_alpha(input);

    start_btn->setEnabled(false);
    stop_btn->setEnabled(true);
    status_var->setText(QStringLiteral("Running\u2026"));
    const std::uint64_t run = ++_runs;
    _begin_progress();
    _log("Starting: " + settings.input_path.string() + " -> " + output.string());
    _log("Video: " + whole_text(video_k) + " kb/s | Audio: " + whole_text(audio_k) +
         " kb/s | Two-pass: " + bool_text(two_pass) + " | Speed: " + whole_text(*speed) +
         " | Row-mt: " + bool_text(row_mt));

    // The job logs into the queue itself, never through the window, so it may outlive it.
    std::shared_ptr<LogQueue> queue = _log_queue;
    auto job = std::make_shared<FFmpegJob>(settings, [queue, run](const std::string& line) {
        queue->put({"info", line, run});
    });
    if (size_limit) job->set_size_limit(*size_limit);
    _job = job;

    std::shared_ptr<JobLink> link = _link;
    auto worker = [job, link, queue, output, temporary]() mutable {
        bool ok = false;
        std::optional<bool> transparent;
        try {
            std::string error;
            ok = run_replacing_output(*job, *temporary, error);
            if (!error.empty()) queue->put({"err", error});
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
        stop_btn->setEnabled(false);
        start_btn->setEnabled(true);
        status_var->setText(QStringLiteral("Error"));
        _end_progress(false);
        _log(std::string("Exception: ") + e.what(), "err");
    }
}

void App::_finalize(bool ok, const fs::path& output_path, std::optional<bool> transparent) {
    stop_btn->setEnabled(false);
    start_btn->setEnabled(true);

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
        status_var->setText(QStringLiteral("Error"));
        return;
    }
    const std::string size_text = human_size_bytes(static_cast<std::int64_t>(size));
    _log("Success: " + output_path.string() + " (" + size_text + ")");
    if (transparent == true) {
        _log("Transparency: kept");
    } else if (transparent == false) {
        _log("Transparency: none, the output is fully opaque", "warn");
    }
    status_var->setText(QStringLiteral("Ready"));
    if (_job) tab_look->show_conversion(_job->settings.input_path, output_path);
    _dialogs->info_box(this, QStringLiteral("Done"),
                       to_qstring("Finished. Output size: " + size_text));
}

void App::_stop_for_close() {
    // The encoder must not outlive the window; main waits for the worker to tidy up.
    if (_job && job_running()) _job->stop(close_kill_grace);
}

void App::_stop() {
    if (!_job) return;
    _log("Stopping\u2026", "warn");
    status_var->setText(QStringLiteral("Stopping\u2026"));
    _job->stop();
}

}  // namespace tarvo
