// Takes pictures of the real window for the README: one right after a clip has been dropped
// on the input field, and one in the middle of converting it with the default form, once the
// status bar shows the pass, its share and the time left. With --look, the Look page instead:
// the clip dropped on it before any conversion, and the same frame once the default form
// (at speed 8) has converted it. With --queue, a pack of clips is dropped on the window and
// converted with Convert all: one picture of the Queue tab while the second clip is
// converting, one once the queue has finished. Run under a display (Xvfb).
//
//   tarvo_readme_shot CLIP CONVERTING_PNG [DROPPED_PNG]
//   tarvo_readme_shot --look CLIP BEFORE_PNG AFTER_PNG
//   tarvo_readme_shot --queue RUNNING_PNG FINISHED_PNG CLIP CLIP...
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <functional>
#include <memory>

#include <QSlider>
#include <QTabWidget>
#include "ui/app.h"
#include "ui/dialogs.h"
#include "ui/frame_pane.h"
#include "ui/job_link.h"
#include "ui/look_page.h"
#include "ui/queue_page.h"
#include "ui/speed_spin_box.h"

namespace {

// No dialog may wait for a hand: boxes are printed, a file dialog is never asked for.
class PrintingDialogs : public tarvo::Dialogs {
  public:
    std::optional<QString> open_file(QWidget*, const QString&, const QStringList&) override {
        return std::nullopt;
    }
    std::optional<QString> choose_folder(QWidget*, const QString&) override { return std::nullopt; }
    void error_box(QWidget*, const QString& title, const QString& text) override {
        std::fprintf(stderr, "error box %s: %s\n", qPrintable(title), qPrintable(text));
        QApplication::exit(1);
    }
    void info_box(QWidget*, const QString& title, const QString& text) override {
        std::fprintf(stderr, "box %s: %s\n", qPrintable(title), qPrintable(text));
    }
};

// What a file manager hands over when the clips are dropped on `target`.
void drop_files(QWidget* target, const QStringList& paths) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    mime.setUrls(urls);
    const QPoint at(target->width() / 2, target->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

bool save_shot(QWidget& window, const QString& path) {
    const bool saved = window.grab().toImage().save(path, "PNG", 0);
    std::fprintf(stderr, "%s %s\n", saved ? "saved" : "could not save", qPrintable(path));
    return saved;
}

// Runs the event loop with `tick` called every 100 ms, given a count of the calls that it may
// set back; returns the loop's exit status.
int run_ticking(tarvo::App& app, const std::function<void(int& ticks)>& tick) {
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &app, [&] {
        ++ticks;
        tick(ticks);
    });
    timer.start(100);
    return QApplication::exec();
}

// The Look page's pictures; the event loop's exit status.
int look_shots(tarvo::App& app, const QString& clip, const QString& before_png,
               const QString& after_png) {
    auto* page = app.findChild<tarvo::LookPage*>(QStringLiteral("tab_look"));
    const auto shows_frames = [page](bool both) {
        return page->look_source->shown_seconds() &&
               (!both || page->look_output->shown_seconds() == page->look_source->shown_seconds());
    };
    enum class Step { drop, before, converting, after } step = Step::drop;
    return run_ticking(app, [&](int& ticks) {
        switch (step) {
            case Step::drop:
                if (ticks < 10) return;  // the window is mapped and painted
                app.nb->setCurrentWidget(page);
                drop_files(&app, {clip});
                step = Step::before;
                return;
            case Step::before:
                if (!shows_frames(false)) return;
                if (page->look_time->value() == 0) {
                    // A frame from the middle of the clip.
                    page->look_time->setValue(page->look_time->maximum() / 2);
                    return;
                }
                if (page->look_source->shown_seconds() != page->look_time->value() / 100.0) return;
                if (!save_shot(app, before_png)) QApplication::exit(1);
                app.speed_spin->setValue(8);
                app.start_btn->click();
                step = Step::converting;
                return;
            case Step::converting:
                if (!app.start_btn->isEnabled()) return;
                step = Step::after;
                return;
            case Step::after:
                if (!shows_frames(true)) return;
                QApplication::exit(save_shot(app, after_png) ? 0 : 1);
                return;
        }
    });
}

void print_queue(const tarvo::App& app) {
    const QAbstractItemModel* model = app.tab_queue->model;
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column) {
            cells << model->index(row, column).data().toString();
        }
        std::fprintf(stderr, "  %s\n", qPrintable(cells.join(QStringLiteral(" | "))));
    }
}

// The pack dropped on the window, converted with Convert all, pictured twice; the event
// loop's exit status.
int queue_shots(tarvo::App& app, const QString& running_png, const QString& finished_png,
                const QStringList& clips) {
    const QRegularExpression converting(
        QStringLiteral("^Converting \u00b7 Pass 2 of 2 \u00b7 \\d+%$"));
    enum class Step { drop, dropped, running, finishing } step = Step::drop;
    return run_ticking(app, [&](int& ticks) {
        switch (step) {
            case Step::drop:
                if (ticks < 10) return;
                drop_files(&app, clips);
                step = Step::dropped;
                ticks = 0;
                return;
            case Step::dropped:
                if (ticks < 5) return;
                app.tab_queue->start_btn->click();
                step = Step::running;
                return;
            case Step::running: {
                const QAbstractItemModel* model = app.tab_queue->model;
                const QString second =
                    model->index(1, tarvo::QueuePage::status_column).data().toString();
                if (converting.match(second).hasMatch()) {
                    print_queue(app);
                    if (!save_shot(app, running_png)) QApplication::exit(1);
                    step = Step::finishing;
                } else if (!app.queue_running() || ticks > 12000) {
                    std::fprintf(stderr, "the queue ended before the picture\n");
                    print_queue(app);
                    QApplication::exit(1);
                }
                return;
            }
            case Step::finishing:
                if (app.queue_running()) return;
                // The last lines reach the log view first.
                app._poll_log_queue();
                print_queue(app);
                QApplication::exit(save_shot(app, finished_png) ? 0 : 1);
                return;
        }
    });
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc == 5 && QString::fromLocal8Bit(argv[1]) == QStringLiteral("--look")) {
        QApplication application(argc, argv);
        tarvo::App app(std::make_unique<PrintingDialogs>());
        app.show();
        return tarvo::finish_after_event_loop(look_shots(app, QString::fromLocal8Bit(argv[2]),
                                                         QString::fromLocal8Bit(argv[3]),
                                                         QString::fromLocal8Bit(argv[4])));
    }
    if (argc >= 6 && QString::fromLocal8Bit(argv[1]) == QStringLiteral("--queue")) {
        QApplication application(argc, argv);
        tarvo::App app(std::make_unique<PrintingDialogs>());
        app.show();
        QStringList clips;
        for (int i = 4; i < argc; ++i) clips << QString::fromLocal8Bit(argv[i]);
        return tarvo::finish_after_event_loop(queue_shots(app, QString::fromLocal8Bit(argv[2]),
                                                          QString::fromLocal8Bit(argv[3]), clips));
    }
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr,
                     "usage: %s CLIP CONVERTING_PNG [DROPPED_PNG]\n"
                     "       %s --look CLIP BEFORE_PNG AFTER_PNG\n"
                     "       %s --queue RUNNING_PNG FINISHED_PNG CLIP CLIP...\n",
                     argv[0], argv[0], argv[0]);
        return 2;
    }
    QApplication application(argc, argv);
    const QString clip = QString::fromLocal8Bit(argv[1]);
    const QString converting_png = QString::fromLocal8Bit(argv[2]);
    const QString dropped_png = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();

    tarvo::App app(std::make_unique<PrintingDialogs>());
    app.show();

    // Far enough into the second pass that the bar has a share and a time left to show.
    const QRegularExpression wanted(QStringLiteral("^Pass 2 of 2 \u00b7 (\\d+)% \u00b7 .+ left$"));
    enum class Step { drop, dropped, converting, stopping } step = Step::drop;
    const int status = run_ticking(app, [&](int& ticks) {
        switch (step) {
            case Step::drop:
                if (ticks < 10) return;  // the window is mapped and painted
                drop_files(app.input_var, {clip});
                step = Step::dropped;
                ticks = 0;
                return;
            case Step::dropped:
                if (ticks < 5) return;  // the log has drained
                if (!dropped_png.isEmpty() && !save_shot(app, dropped_png)) {
                    QApplication::exit(1);
                    return;
                }
                app.start_btn->click();
                step = Step::converting;
                return;
            case Step::converting: {
                const QRegularExpressionMatch match = wanted.match(app.progress_text->text());
                if (match.hasMatch() && match.captured(1).toInt() >= 12) {
                    if (!save_shot(app, converting_png)) {
                        QApplication::exit(1);
                        return;
                    }
                    app._stop();
                    step = Step::stopping;
                } else if (app.start_btn->isEnabled() || ticks > 6000) {
                    std::fprintf(stderr, "the conversion ended before the picture: %s\n",
                                 qPrintable(app.status_var->text()));
                    QApplication::exit(1);
                }
                return;
            }
            case Step::stopping:
                if (app.start_btn->isEnabled()) QApplication::exit(0);
                return;
        }
    });
    return tarvo::finish_after_event_loop(status);
}
