// Opens the window, starts a conversion of argv[1] into the folder argv[2], closes the
// window once the log shows argv[3] (say "-pass 2") and ends the way the program's own main
// does. With a signal number as argv[4], that signal is raised on a thread of its own instead
// of closing the window, as the system would ask the program to end. It prints whether a
// worker was still running when the event loop returned, and how long the program took from
// the close to its end.
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "answering_dialogs.h"
#include "ui/app.h"
#include "ui/job_link.h"
#include "ui/termination_signals.h"

int main(int argc, char* argv[]) {
    if (argc != 4 && argc != 5) return 2;
    QApplication application(argc, argv);
    tarvo::test::AnsweringDialogs::Record record;
    tarvo::App app(std::make_unique<tarvo::test::AnsweringDialogs>(record));
    tarvo::close_on_termination_signals(app);
    app.show();
    app.input_var->setText(QString::fromLocal8Bit(argv[1]));
    app.folder_var->setText(QString::fromLocal8Bit(argv[2]));
    const QString close_at = QString::fromLocal8Bit(argv[3]);
    const int request = argc == 5 ? std::atoi(argv[4]) : 0;

    QTimer::singleShot(0, &app, [&app] { app._start(); });
    QTimer watch;
    int ticks = 0;
    std::chrono::steady_clock::time_point closed;
    QObject::connect(&watch, &QTimer::timeout, &app, [&] {
        app._poll_log_queue();
        if (app.log_text->toPlainText().contains(close_at)) {
            watch.stop();
            closed = std::chrono::steady_clock::now();
            if (request != 0) {
                std::thread([request] { std::raise(request); }).join();
            } else {
                app.close();
            }
        } else if (++ticks > 6000 || !record.boxes.empty()) {
            std::printf("the job never started\n");
            QApplication::exit(3);
        }
    });
    watch.start(10);

    const int status = QApplication::exec();
    std::printf("%s\n", tarvo::running_workers() > 0 ? "worker running" : "no worker");
    const int result = tarvo::finish_after_event_loop(status);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - closed)
                        .count();
    std::printf("ended %lld ms after the close\n", static_cast<long long>(ms));
    std::fflush(stdout);
    tarvo::end_as_signalled();
    return result;
}
