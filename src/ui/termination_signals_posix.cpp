#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <iterator>

#include "core/child_process.h"
#include "ui/termination_signals.h"

namespace tarvo {
namespace {

constexpr int kRequests[] = {SIGTERM, SIGINT, SIGHUP};

// The handler may run on any thread, at any moment: it notes the signal, puts the defaults
// back once a request has come twice and wakes the window's thread through a pipe, all of
// them calls a handler may make.
int wake_pipe[2] = {-1, -1};
volatile std::sig_atomic_t received = 0;
volatile std::sig_atomic_t requests = 0;
// Which of kRequests the program handles: those it was not started ignoring.
bool handled[std::size(kRequests)] = {};

extern "C" void on_request(int number) {
    const int saved_errno = errno;
    if (received == 0) received = number;
    // A second request belongs to the first: a logout sends SIGTERM and SIGHUP together, a
    // closed terminal's hang-up can come twice. A third, of any of the kinds, takes the
    // default and ends the program at once.
    requests = requests + 1;
    if (requests >= 2) {
        for (std::size_t i = 0; i < std::size(kRequests); ++i) {
            if (handled[i]) std::signal(kRequests[i], SIG_DFL);
        }
    }
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_pipe[1], &byte, 1);
    errno = saved_errno;
}

}  // namespace

void close_on_termination_signals(QWidget& window) {
    // Without the pipe the signals keep their default: the program ends at once, as it would
    // have anyway.
    if (::pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(wake_pipe[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window, notifier] {
        char drained[64];
        while (::read(wake_pipe[0], drained, sizeof drained) > 0) {
        }
        notifier->setEnabled(false);
        window.close();
        // Also ends the loop of a dialog that is open; exit, unlike quit, cannot be refused.
        QCoreApplication::exit(0);
    });

    struct sigaction request {};
    request.sa_handler = on_request;
    sigemptyset(&request.sa_mask);
    // Restarted calls spare the workers' reads and waits an EINTR.
    request.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kRequests); ++i) {
        if (signal_ignored_at_start(kRequests[i])) continue;
        // Marked first: the handler may run as soon as it is in place. Should it not take,
        // the default it would put back is what the signal has anyway.
        handled[i] = true;
        ::sigaction(kRequests[i], &request, nullptr);
    }
}

void end_as_signalled() {
    const int number = received;
    if (number == 0) return;
    std::fflush(nullptr);
    std::signal(number, SIG_DFL);
    std::raise(number);
}

}  // namespace tarvo
