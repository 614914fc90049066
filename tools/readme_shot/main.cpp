// Takes pictures of the real window for the README: one right after a clip has been dropped
// on the input field, and one in the middle of converting it with the default form, once the
// status bar shows the pass, its share and the time left. With --queue, a pack of clips is
// dropped on the window and converted with Convert all: one picture of the Queue tab while
// the second clip is converting, one once the queue has finished. Run under a display (Xvfb).
//
//   tarvo_readme_shot CLIP CONVERTING_PNG [DROPPED_PNG]
//   tarvo_readme_shot --queue RUNNING_PNG FINISHED_PNG CLIP CLIP...
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <cstring>
#include <memory>

#include "ui/app.h"
#include "ui/dialogs.h"
#include "ui/job_link.h"
#include "ui/queue_page.h"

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

// The pack dropped on the window, converted with Convert all, pictured twice.
int queue_shots(const QString& running_png, const QString& finished_png, const QStringList& clips) {
    tarvo::App app(std::make_unique<PrintingDialogs>());
    app.show();
    const QRegularExpression converting(
        QStringLiteral("^Converting \u00b7 Pass 2 of 2 \u00b7 \\d+%$"));
    enum class Step { drop, dropped, running, finishing } step = Step::drop;
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &app, [&] {
        ++ticks;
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
    timer.start(100);
    return tarvo::finish_after_event_loop(QApplication::exec());
}

}  // namespace

int main(int argc, char* argv[]) {
    const bool queue = argc > 1 && std::strcmp(argv[1], "--queue") == 0;
    if (queue ? argc < 6 : (argc < 3 || argc > 4)) {
        std::fprintf(stderr,
                     "usage: %s CLIP CONVERTING_PNG [DROPPED_PNG]\n"
                     "       %s --queue RUNNING_PNG FINISHED_PNG CLIP CLIP...\n",
                     argv[0], argv[0]);
        return 2;
    }
    QApplication application(argc, argv);
    if (queue) {
        QStringList clips;
        for (int i = 4; i < argc; ++i) clips << QString::fromLocal8Bit(argv[i]);
        return queue_shots(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), clips);
    }
    const QString clip = QString::fromLocal8Bit(argv[1]);
    const QString converting_png = QString::fromLocal8Bit(argv[2]);
    const QString dropped_png = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();

    tarvo::App app(std::make_unique<PrintingDialogs>());
    app.show();

    // Far enough into the second pass that the bar has a share and a time left to show.
    const QRegularExpression wanted(QStringLiteral("^Pass 2 of 2 \u00b7 (\\d+)% \u00b7 .+ left$"));
    enum class Step { drop, dropped, converting, stopping } step = Step::drop;
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &app, [&] {
        ++ticks;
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
    timer.start(100);
    return tarvo::finish_after_event_loop(QApplication::exec());
}
