#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QStatusBar>
#include <cmath>
#include <deque>

#include "core/path_text.h"
#include "ui/app.h"
#include "ui/constants.h"
#include "ui/qt_text.h"
#include "ui/queue_page.h"
#include "ui/theme.h"

namespace tarvo {
namespace {

// Steps of the bar: fine enough that a long pass moves it visibly.
constexpr int kBarSteps = 1000;

}  // namespace

void App::_build_progress(QStatusBar* bar) {
    // Fusion draws no text on a bar that cannot say how far it is, so the pass and the
    // numbers stand in a label of their own beside it.
    progress_text = new QLabel(bar);
    progress_text->setObjectName(QStringLiteral("progress_text"));
    set_style_name(progress_text, STYLE_STATUS);
    progress_text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    progress_bar = new QProgressBar(bar);
    progress_bar->setObjectName(QStringLiteral("progress_bar"));
    progress_bar->setTextVisible(false);
    progress_bar->setFixedSize(240, 16);
    QPalette palette = progress_bar->palette();
    palette.setColor(QPalette::Highlight, colour_of(COLOR_BG));
    palette.setColor(QPalette::Base, colour_of(COLOR_LOG_FG));
    palette.setColor(QPalette::Window, colour_of(COLOR_ACCENT));
    progress_bar->setPalette(palette);
    bar->addPermanentWidget(progress_text);
    bar->addPermanentWidget(progress_bar);
    // Room between the bar and the window's edge, as on the status text's side.
    auto* edge = new QWidget(bar);
    edge->setFixedWidth(10);
    bar->addPermanentWidget(edge);
    progress_text->hide();
    progress_bar->hide();
}

void App::_begin_progress(const EncodeSettings& settings) {
    _progress = EncodeProgress(utf8_of(settings.input_path), utf8_of(settings.output_path));
    _progress_run = _runs;
    _show_progress();
    progress_text->show();
    progress_bar->show();
}

void App::_show_progress() {
    progress_text->setText(to_qstring(_progress.text()));
    if (_queue_run)
        tab_queue->show_running(converting_status(to_qstring(_progress.phase_and_share())));
    if (const std::optional<double> fraction = _progress.fraction()) {
        progress_bar->setRange(0, kBarSteps);
        progress_bar->setValue(static_cast<int>(std::lround(*fraction * kBarSteps)));
    } else {
        // Busy: no number is better than a wrong one.
        progress_bar->setRange(0, 0);
    }
}

void App::_end_progress(bool succeeded) {
    if (succeeded && _progress_run != 0) {
        // The worker's last lines may still wait for the log view; they belong to the bar's
        // story (the last pass's name) before it ends. They stay queued for the view, in order.
        std::deque<LogEntry> queued = _log_queue->take_all();
        for (LogEntry& entry : queued) _log_pending.push_back(std::move(entry));
        for (const LogEntry& entry : _log_pending) {
            if (entry.run == _progress_run) _progress.feed(entry.message);
        }
        _progress.complete();
        _show_progress();
    } else {
        progress_text->hide();
        progress_bar->hide();
    }
    _progress_run = 0;
}

}  // namespace tarvo
