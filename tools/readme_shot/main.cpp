// Takes pictures of the real window for the README: one right after a clip has been dropped
// on the input field, and one in the middle of converting it with the default form, once the
// status bar shows the pass, its share and the time left. Run under a display (Xvfb).
//
//   tarvo_readme_shot CLIP CONVERTING_PNG [DROPPED_PNG]
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <memory>

#include "ui/app.h"
#include "ui/dialogs.h"
#include "ui/job_link.h"

namespace {

// No dialog may wait for a hand: boxes are printed, a file dialog is never asked for.
class PrintingDialogs : public tarvo::Dialogs {
  public:
    std::optional<QString> open_file(QWidget*, const QString&, const QStringList&,
                                     const QString&) override {
        return std::nullopt;
    }
    QStringList open_files(QWidget*, const QString&, const QStringList&, const QString&) override {
        return {};
    }
    std::optional<QString> choose_folder(QWidget*, const QString&, const QString&) override {
        return std::nullopt;
    }
    void error_box(QWidget*, const QString& title, const QString& text) override {
        std::fprintf(stderr, "error box %s: %s\n", qPrintable(title), qPrintable(text));
        QApplication::exit(1);
    }
    void info_box(QWidget*, const QString& title, const QString& text) override {
        std::fprintf(stderr, "box %s: %s\n", qPrintable(title), qPrintable(text));
    }
};

// What a file manager hands over when the clip is dropped on `target`.
void drop_file(QWidget* target, const QString& path) {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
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

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: %s CLIP CONVERTING_PNG [DROPPED_PNG]\n", argv[0]);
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
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &app, [&] {
        ++ticks;
        switch (step) {
            case Step::drop:
                if (ticks < 10) return;  // the window is mapped and painted
                drop_file(app.input_var, clip);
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
