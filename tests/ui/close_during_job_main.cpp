// Opens the window, starts a conversion of argv[1] into the folder argv[2], closes the
// window while the encoder runs and ends the way the program's own main does. It prints
// whether a worker was still running when the event loop returned.
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "answering_dialogs.h"
#include "ui/app.h"
#include "ui/job_link.h"

int main(int argc, char* argv[]) {
    if (argc != 3) return 2;
    QApplication application(argc, argv);
    tarvo::test::AnsweringDialogs::Record record;
    tarvo::App app(std::make_unique<tarvo::test::AnsweringDialogs>(record));
    app.show();
    app.input_var->setText(QString::fromLocal8Bit(argv[1]));
    app.folder_var->setText(QString::fromLocal8Bit(argv[2]));

    QTimer::singleShot(0, &app, [&app] { app._start(); });
    QTimer watch;
    int ticks = 0;
    QObject::connect(&watch, &QTimer::timeout, &app, [&] {
        if (app.log_text->toPlainText().contains(QStringLiteral("-pass 1"))) {
            app.close();
        } else if (++ticks > 6000 || !record.boxes.empty()) {
            std::printf("the job never started\n");
            QApplication::exit(3);
        }
    });
    watch.start(10);

    const int status = QApplication::exec();
    std::printf("%s\n", tarvo::running_workers() > 0 ? "worker running" : "no worker");
    return tarvo::finish_after_event_loop(status);
}
