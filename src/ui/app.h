#pragma once

#include <QMainWindow>
#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <thread>

#include "ui/log_queue.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;

namespace tarvo {

class Dialogs;
class FFmpegJob;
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
    void _render_preset_info();
    void _apply_preset();
    void _browse_input();
    void _browse_folder();
    void _sync_ui_states();
    // Safe from any thread: only queues the entry for the next drain.
    void _log(const std::string& msg, const std::string& level = "info");
    void _poll_log_queue();
    void _preview();
    void _calculate_bitrate();
    void _start();
    void _stop();

    // Whether a worker thread is still busy with a job; the program then ends without
    // waiting for it.
    bool job_running() const;

    QTabWidget* nb = nullptr;
    QFrame* tab_convert = nullptr;
    QFrame* tab_presets = nullptr;
    QFrame* tab_advanced = nullptr;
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

  private:
    void _append_log_batch(const QString& batch);

    std::unique_ptr<Dialogs> _dialogs;
    // Shared so that a job's log callback may outlive the window.
    std::shared_ptr<LogQueue> _log_queue = std::make_shared<LogQueue>();
    // Entries taken from the queue that a drain cut short has not shown yet.
    std::deque<LogEntry> _log_pending;
    QTimer* _log_timer = nullptr;
    // Learned cost of putting one character into the log view, for sizing a drain's batch.
    double _log_ns_per_char = 200.0;

    std::shared_ptr<FFmpegJob> _job;
    std::thread _worker_thread;
    std::atomic<bool> _worker_busy{false};
};

}  // namespace tarvo
