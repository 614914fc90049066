/*
 * Assembles the main window and governs how it starts and ends. The constructor applies the style,
 * builds the widgets, adds the keyboard handling and restores the settings, in that order, because
 * the later steps work on widgets that the earlier ones create. _build_ui makes the empty pages
 * and leaves their content to the _build_tab functions. Closing the window and destroying it are
 * separate steps: closeEvent remembers the settings and stops the job, while the destructor also
 * waits for the worker.
 */
#include "ui/app.h"

#include <QCloseEvent>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "encode/ffmpeg_job.h"
#include "ui/constants.h"
#include "ui/dialogs.h"
#include "ui/job_link.h"
#include "ui/look_page.h"
#include "ui/qt_text.h"
#include "ui/queue_page.h"
#include "ui/theme.h"

namespace tarvo {
namespace {

QFrame* make_frame(QWidget* parent = nullptr) {
    auto* frame = new QFrame(parent);
    set_style_name(frame, STYLE_MAIN);
    return frame;
}

QLabel* make_label(const QString& text, const char* style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    if (style) set_style_name(label, style);
    return label;
}

// The page has no parent yet; addTab hands it to the tab widget, which then owns it.
QFrame* make_page(const char* name) {
    QFrame* page = make_frame();
    page->setObjectName(QLatin1String(name));
    return page;
}

}  // namespace

App::App() : App(nullptr) {}

App::App(std::unique_ptr<Dialogs> dialogs)
    : launch_worker([](std::function<void()> work) {
          std::thread thread(std::move(work));
          // Read before detach, after which the thread object gives only the empty id.
          const std::thread::id id = thread.get_id();
          thread.detach();
          return id;
      }),
      _dialogs(dialogs ? std::move(dialogs) : std::make_unique<QtDialogs>()),
      _link(std::make_shared<JobLink>(this)) {
    setWindowTitle(to_qstring(APP_TITLE));
    setWindowIcon(program_icon());
    resize(1100, 760);
    setMinimumSize(980, 680);

    _log_timer = new QTimer(this);
    // Each start gives one timeout and so one drain; nothing repeats unless the timer is started
    // again.
    _log_timer->setSingleShot(true);
    connect(_log_timer, &QTimer::timeout, this, &App::_poll_log_queue);

    _setup_style();
    _build_ui();
    _build_keyboard();
    _restore_settings();

    // A clip may be dropped anywhere on the window, the fields that take text drops included.
    setAcceptDrops(true);
    // The search goes through all descendants, but only those that exist now. A widget added later
    // that accepts drops would need the filter installed separately, or it would handle the drop
    // itself.
    for (QWidget* child : findChildren<QWidget*>()) {
        if (child->acceptDrops()) child->installEventFilter(this);
    }
    _poll_log_queue();
}

App::~App() {
    // main() ends the process without destroying the window while a job runs. A window
    // destroyed otherwise (by a test, say) stops its job and lets the worker wind down first,
    // so that no encoder outlives it.
    _link->cut();
    // The order matters: the link is cut first so that the ending worker cannot call into a window
    // being destroyed, and the job is told to stop before the wait, which would otherwise last as
    // long as the encode.
    if (_job) _job->stop();
    _link->wait_until_idle();
}

bool App::job_running() const { return _link->worker_busy(); }

void App::closeEvent(QCloseEvent* event) {
    // Comes before the stop, so that a running queue already knows to take no further clip when
    // its current one ends.
    _window_closing();
    _stop_for_close();
    QMainWindow::closeEvent(event);
}

void App::_build_ui() {
    // Made without a parent; setCentralWidget below passes it, with everything inside it, to the
    // window.
    QFrame* outer = make_frame();
    auto* outer_box = new QVBoxLayout(outer);
    outer_box->setContentsMargins(12, 12, 12, 12);
    outer_box->setSpacing(0);

    QFrame* banner = make_frame(outer);
    auto* banner_box = new QVBoxLayout(banner);
    banner_box->setContentsMargins(0, 0, 0, 0);
    banner_box->setSpacing(0);
    banner_box->addWidget(make_label(QStringLiteral("Tarvo Studio"), STYLE_TITLE, banner), 0,
                          Qt::AlignLeft);
    banner_box->addWidget(
        make_label(QStringLiteral("Alvenna  \u2022  VP9 + Alpha + Opus"), STYLE_SUB, banner), 0,
        Qt::AlignLeft);
    banner_box->addWidget(make_label(to_qstring(RIGHTS_TEXT), STYLE_SMALL, banner), 0,
                          Qt::AlignLeft);
    outer_box->addWidget(banner);
    outer_box->addSpacing(10);

    nb = new QTabWidget(outer);
    nb->setObjectName(QStringLiteral("nb"));
    // The stretch of 1 gives the tabs all the spare height, while the banner above keeps its own.
    outer_box->addWidget(nb, 1);
    tab_convert = make_page("tab_convert");
    tab_presets = make_page("tab_presets");
    tab_advanced = make_page("tab_advanced");
    nb->addTab(tab_convert, QStringLiteral("Converter"));
    nb->addTab(tab_presets, QStringLiteral("Presets"));
    nb->addTab(tab_advanced, QStringLiteral("Advanced"));
    tab_queue = new QueuePage;
    nb->addTab(tab_queue, QStringLiteral("Queue"));
    nb->setCurrentWidget(tab_convert);
    setCentralWidget(outer);

    // The pages must exist by now, since these calls fill them. Tab order comes from the addTab
    // calls alone, so Look, added last, stands after Queue.
    _build_tab_convert();
    _build_tab_presets();
    _build_tab_advanced();
    _build_tab_queue();
    // Built once the input field it follows is there.
    tab_look = new LookPage(input_var);
    nb->addTab(tab_look, QStringLiteral("Look"));

    // The bar leaves room on its right for widgets added later (a progress bar).
    auto* bar = new QStatusBar(this);
    bar->setSizeGripEnabled(false);
    status_var = make_label(QStringLiteral("Ready"), STYLE_STATUS, bar);
    status_var->setObjectName(QStringLiteral("status_var"));
    status_var->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The stretch lets the status text take the free width, which pushes whatever is added after
    // it to the right end.
    bar->addWidget(status_var, 1);
    // The bar is passed in because it is not yet the window's own: calling statusBar() before
    // setStatusBar would create a second, empty one.
    _build_progress(bar);
    setStatusBar(bar);
}

}  // namespace tarvo
