#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/encode_progress.h"
#include "core/media_probe.h"
#include "core/stream_info.h"
#include "ui/clip_plan.h"
#include "ui/log_queue.h"
#include "ui/settings_store.h"

class QCheckBox;
class QCloseEvent;
class QComboBox;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QEvent;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTimer;

namespace tarvo {

class Dialogs;
class FFmpegJob;
class JobLink;
class LookPage;
class QueuePage;
class SpeedSpinBox;

// The one window. The handlers are public so that tests can drive them directly.
class App : public QMainWindow {
    Q_OBJECT

  public:
    App();
    explicit App(std::unique_ptr<Dialogs> dialogs);
    ~App() override;

    void _setup_style();
    void _build_ui();
    void _build_tab_convert();
    void _build_tab_presets();
    void _build_tab_advanced();
    void _build_tab_queue();
    // Shortcuts, the buttons' tooltips that name them, and the order of Tab through the form.
    void _build_keyboard();
    // The form, the dialogs' folders and the window's place as the last run left them.
    void _restore_settings();
    void _remember_settings() const;
    void _render_preset_info();
    void _apply_preset();
    void _browse_input();
    void _browse_folder();
    // "Add clips…": the clips picked in the dialog join the queue.
    void _add_clips();
    // The clips join the queue, which is logged.
    void _queue_clips(const QStringList& paths);
    // What a chosen or dropped clip does to the form: input and folder fields filled, the
    // clip probed and logged, its transparency shown beside the input field.
    void _use_input_file(const QString& path);
    void _sync_ui_states();
    // Safe from any thread: only queues the entry for the next drain.
    void _log(const std::string& msg, const std::string& level = "info");
    void _poll_log_queue();
    void _preview();
    void _calculate_bitrate();
    void _start();
    // "Convert all": the form read and checked once, as Start does, then every waiting clip
    // of the queue converted with it, one after another.
    void _convert_all();
    // Ends the running conversion; in a queue, the clips after it stay waiting.
    void _stop();
    // A window being closed stops its job at once: children that have not ended within
    // close_kill_grace are killed, so that no encoder goes on without a window.
    void _stop_for_close();
    static constexpr std::chrono::milliseconds close_kill_grace{1000};
    // The end of one conversion, run on the window's thread once its worker has finished.
    // `transparent` is what the check of a finished output found; nothing when it did not run
    // or gave no answer.
    void _finalize(bool ok, const std::filesystem::path& output_path,
                   std::optional<bool> transparent = std::nullopt);

    // Whether a worker thread is still busy with a job of this window.
    bool job_running() const;
    // Whether Convert all is at work, between its clips included.
    bool queue_running() const { return _queue_run.has_value(); }

    // Creates and starts the thread that runs `work`, which must not keep the program alive,
    // and gives its id. Throws std::system_error when no thread can be had. Tests may
    // replace it.
    std::function<std::thread::id(std::function<void()> work)> launch_worker;

    QTabWidget* nb = nullptr;
    QFrame* tab_convert = nullptr;
    QFrame* tab_presets = nullptr;
    QFrame* tab_advanced = nullptr;
    LookPage* tab_look = nullptr;
    QueuePage* tab_queue = nullptr;
    QLabel* status_var = nullptr;
    QPlainTextEdit* log_text = nullptr;

    QLineEdit* input_var = nullptr;
    QLineEdit* output_var = nullptr;
    QLineEdit* folder_var = nullptr;
    QCheckBox* keep_res_var = nullptr;
    QComboBox* res_combo = nullptr;
    SpeedSpinBox* speed_spin = nullptr;
    QCheckBox* use_target_var = nullptr;
    QLineEdit* target_entry = nullptr;
    QLineEdit* vbit_entry = nullptr;
    QLineEdit* abit_entry = nullptr;
    QCheckBox* twopass_var = nullptr;
    QCheckBox* rowmt_var = nullptr;
    QPushButton* browse_input_btn = nullptr;
    QPushButton* browse_folder_btn = nullptr;
    QPushButton* preview_btn = nullptr;
    QPushButton* calculate_btn = nullptr;
    QPushButton* start_btn = nullptr;
    QPushButton* stop_btn = nullptr;

    QComboBox* preset_combo = nullptr;
    QPlainTextEdit* preset_info = nullptr;
    QPushButton* apply_preset_btn = nullptr;

    // "Keep the file at or under the target size" on the Advanced page.
    QCheckBox* fit_target_var = nullptr;
    // Beside the input field: whether the chosen clip carries transparency.
    QLabel* alpha_info = nullptr;
    // At the right end of the status bar while a conversion runs.
    QProgressBar* progress_bar = nullptr;
    QLabel* progress_text = nullptr;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Takes file drops away from the text fields and views, which would paste the file's
    // name, so a clip dropped anywhere on the window is taken as the input.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void _build_progress(QStatusBar* bar);
    // The form, the dialogs' folders and the window's place as they are now.
    RememberedSettings _settings_now() const;
    // What a closing window does before it goes: it remembers the settings, and a queue that
    // runs takes no further clip.
    void _window_closing();
    // Whether the drop names a local file, which the window takes; accepts or refuses it.
    bool _judge_drag(QDropEvent* event);
    // `to_queue`: the drop landed on the Queue tab, where every clip joins the list.
    void _drop(QDropEvent* event, bool to_queue);
    // Whether a point of the window lies on the Queue tab while it is shown.
    bool _over_queue(const QPointF& at) const;
    // Asks ffprobe whether the input carries transparency and shows the answer beside the
    // input field; gives the log line owed for an opaque input, if any.
    std::string _check_input_alpha(const std::string& input);
    // Shows what is known of the input's transparency (nothing: no note); the log line owed.
    std::string _show_input_alpha(const std::optional<VideoStreamInfo>& info);
    void _begin_progress(const EncodeSettings& settings);
    void _show_progress();
    // Leaves the bar as it is (at 100 % after a success) or hides it with the idle state;
    // lines of the finished run that are still queued move it no more.
    void _end_progress(bool succeeded);
    void _append_log_batch(const QString& batch);
    // While entries keep coming faster than a drain shows them, the log view repaints only
    // now and then; it paints as always once the queue is empty.
    void _hold_log_painting(bool flooded);
    void _error_box(const char* title, const std::string& text);
    // The input field's trimmed path when it names something (a file or a folder); otherwise
    // the "Error" box with `missing` has been shown.
    std::optional<std::string> _existing_input(const char* missing);
    // What ffprobe says of the input; on a failure the "ffprobe failed" box has been shown.
    std::optional<ProbeResult> _probe_input(const std::string& input);
    // The audio bitrate field as a whole number, 192 when it does not read.
    std::int64_t _audio_kbps() const;
    // The target field as a decimal number; when it does not read, the box has been shown.
    std::optional<double> _target_mb();
    static std::string _field_text(const QLineEdit* field);
    // A path field's text as `path_field_text` takes it.
    static std::string _path_field_text(const QLineEdit* field);
    // Each shows its box when it fails.
    bool _tools_present();
    bool _make_output_folder(const std::filesystem::path& folder);
    // The form's checks that every conversion makes, in Start's order, each with its box.
    // Start passes its clip, which is probed where that order wants it (for the target size)
    // and whose bitrate is written into the video bitrate field; Convert all passes none.
    std::optional<FormChoices> _read_form(const std::string* clip);
    // Switches the window to a running conversion, logs its parameters and starts the worker
    // that runs it; the worker's end comes back to _finalize.
    void _launch(ClipPlan plan);
    // The queue's next waiting clip: its output named, its plan made and launched; one that
    // cannot be converted is marked failed and the one after it is tried. With none left, or
    // after a stop, the queue ends.
    void _queue_next();
    // The running clip of the queue has ended: with the size and the name of its output when
    // it was made.
    void _queue_clip_ended(std::optional<std::int64_t> size, std::optional<bool> transparent,
                           const std::filesystem::path& output = {});
    void _end_queue();
    struct TargetBitrate {
        double target_mb;
        std::int64_t video_kbps;
    };
    // Probes the input, reads the target field and gives the video bitrate that meets it,
    // after showing the box of the first step that fails.
    std::optional<TargetBitrate> _bitrate_for_target(const std::string& input,
                                                     std::int64_t audio_kbps);

    std::unique_ptr<Dialogs> _dialogs;
    // Where each file dialog opens: the folder it was last left in.
    QString _input_dialog_folder;
    QString _folder_dialog_folder;
    QString _queue_dialog_folder;
    // Shared so that a job's log callback may outlive the window.
    std::shared_ptr<LogQueue> _log_queue = std::make_shared<LogQueue>();
    // Entries taken from the queue that a drain cut short has not shown yet.
    std::deque<LogEntry> _log_pending;
    QTimer* _log_timer = nullptr;
    // Learned cost of putting one character into the log view, for sizing a drain's batch.
    double _log_ns_per_char = 200.0;
    // Steady-clock nanoseconds since the log view's painting was held; 0 while it paints.
    std::int64_t _log_held_since_ns = 0;

    // The number of the most recent Start that launched a job; the job's lines carry it.
    std::uint64_t _runs = 0;
    // The run whose lines move the bar; 0 while none does.
    std::uint64_t _progress_run = 0;
    EncodeProgress _progress;

    std::shared_ptr<FFmpegJob> _job;
    // The id of the most recent worker thread; the thread itself is never waited for.
    std::thread::id _worker_thread;
    // Cut by the destructor, so that a worker outliving the window never reaches it.
    std::shared_ptr<JobLink> _link;

    // A Convert all at work: the settings it started with, what it has made so far.
    struct QueueRun {
        FormChoices form;
        // The save folder; each clip's own folder when the field was empty.
        std::optional<std::filesystem::path> folder;
        // Outputs named for earlier clips of this run, which later ones must not take.
        std::vector<std::filesystem::path> taken;
        int done = 0;
        int failed = 0;
        int stopped = 0;
        bool stopping = false;
    };
    std::optional<QueueRun> _queue_run;
};

}  // namespace tarvo
