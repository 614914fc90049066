// Opens the window, starts a conversion of argv[1] into the folder argv[2], closes the
// window once the log shows argv[3] (say "-pass 2") and ends the way the program's own main
// does. With a signal number as argv[4], that signal is raised on a thread of its own instead
// of closing the window, as the system would ask the program to end, and then the one of
// argv[5], where given, right after it; with "end-session"
// (Windows), a thread sends the window the messages of a logoff and then ends the process as
// the system does once they are answered. It prints whether a worker was still running when
// the event loop returned, and how long the program took from the close to its end.
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

#include "answering_dialogs.h"
#include "ui/app.h"
#include "ui/job_link.h"
#include "ui/termination_signals.h"

namespace {

using Clock = std::chrono::steady_clock;

void print_ended(Clock::time_point closed) {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - closed).count();
    std::printf("ended %lld ms after the close\n", static_cast<long long>(ms));
    std::fflush(stdout);
}

#ifdef _WIN32
// What Windows does at a logoff, from a thread of its own so that the window's thread answers
// as it would the system's: it asks, tells, and once both are answered ends the process,
// saying whether a worker was still running at the answer.
void end_the_session(tarvo::App& app, Clock::time_point closed) {
    const HWND window = reinterpret_cast<HWND>(app.winId());
    std::thread([window, closed] {
        DWORD_PTR answer = 0;
        if (::SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_BLOCK,
                                  10000, &answer) == 0) {
            std::printf("the window took no end-session message\n");
            std::fflush(stdout);
            ::TerminateProcess(::GetCurrentProcess(), 5);
        }
        if (::SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_BLOCK, 10000,
                                  &answer) != 0) {
            const bool busy = tarvo::running_workers() > 0;
            std::printf("%s when the session ended\n", busy ? "worker running" : "no worker");
            print_ended(closed);
            ::TerminateProcess(::GetCurrentProcess(), 0);
        }
    }).detach();
}
#else
void end_the_session(tarvo::App&, Clock::time_point) { std::_Exit(4); }
#endif

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 4 || argc > 6) return 2;
    QApplication application(argc, argv);
    tarvo::test::AnsweringDialogs::Record record;
    tarvo::App app(std::make_unique<tarvo::test::AnsweringDialogs>(record));
    tarvo::close_on_termination_signals(app);
    app.show();
    app.input_var->setText(QString::fromLocal8Bit(argv[1]));
    app.folder_var->setText(QString::fromLocal8Bit(argv[2]));
    const QString close_at = QString::fromLocal8Bit(argv[3]);
    const bool end_session = argc == 5 && std::string(argv[4]) == "end-session";
    const int request = argc >= 5 && !end_session ? std::atoi(argv[4]) : 0;
    const int second_request = argc == 6 ? std::atoi(argv[5]) : 0;

    QTimer::singleShot(0, &app, [&app] { app._start(); });
    QTimer watch;
    int ticks = 0;
    Clock::time_point closed;
    QObject::connect(&watch, &QTimer::timeout, &app, [&] {
        app._poll_log_queue();
        if (app.log_text->toPlainText().contains(close_at)) {
            watch.stop();
            closed = Clock::now();
            if (end_session) {
                end_the_session(app, closed);
            } else if (request != 0) {
                std::thread([request, second_request] {
                    std::raise(request);
                    if (second_request != 0) std::raise(second_request);
                }).join();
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
    print_ended(closed);
    tarvo::end_as_signalled();
    return result;
}
