#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <QApplication>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "ui/app.h"
#include "ui/font_preload.h"
#include "ui/job_link.h"
#include "ui/termination_signals.h"

namespace {

#ifndef _WIN32
// Started with a standard stream closed (">&-" in a script, some launchers), the program's
// first files would take its number, and what is written to stderr would land in them: in
// the display's connection, which then hangs, or in a file. /dev/null holds each closed one.
void hold_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number: this one, the lower ones being held already.
        const int null_fd = ::open("/dev/null", O_RDWR);
        if (null_fd > fd) ::close(null_fd);
    }
}

// The platform named on the command line ("-platform xcb"), as Qt reads it; nothing without.
const char* platform_argument(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-platform" || arg == "--platform") return i + 1 < argc ? argv[i + 1] : "";
    }
    return nullptr;
}

// Without a display Qt aborts with a core dump and "Reinstalling the application may fix this
// problem"; the program says what is wrong instead.
bool display_missing(const char* platform) {
    return platform == nullptr && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
           qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// A display that is named but cannot be opened (no server there, no right to use it, a
// Wayland session without Qt's plugin for it) ends in the same abort. Until the application
// object stands, a fatal message from Qt is that; what Qt said before it is shown as ever.
QtMessageHandler earlier_handler = nullptr;
const char* named_platform = nullptr;

void until_display_opened(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        earlier_handler(type, context, text);
        return;
    }
    // What was tried, in the order Qt takes it.
    QByteArray tried;
    if (named_platform) {
        tried = QByteArray("-platform ") + named_platform;
    } else {
        const char* variable = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ? "QT_QPA_PLATFORM"
                               : !qEnvironmentVariableIsEmpty("DISPLAY")       ? "DISPLAY"
                                                                               : "WAYLAND_DISPLAY";
        tried = QByteArray(variable) + '=' + qgetenv(variable);
    }
    std::fprintf(stderr,
                 "tarvo-studio: cannot open the display (%s); start it from a desktop session\n",
                 tried.constData());
    std::fflush(stderr);
    std::_Exit(1);
}
#endif

}  // namespace

int main(int argc, char* argv[]) {
#ifndef _WIN32
    hold_standard_streams();
    named_platform = platform_argument(argc, argv);
    if (display_missing(named_platform)) {
        std::fputs(
            "tarvo-studio: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); "
            "start it from a desktop session\n",
            stderr);
        return 1;
    }
#endif
    tarvo::FontPreload fonts;
#ifndef _WIN32
    earlier_handler = qInstallMessageHandler(until_display_opened);
#endif
    QApplication application(argc, argv);
#ifndef _WIN32
    qInstallMessageHandler(earlier_handler);
#endif
    // Lets a Wayland desktop match the window to the installed menu entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(TARVO_APP_ID));
    fonts.wait();
    tarvo::App app;
    tarvo::close_on_termination_signals(app);
    app.show();
    // Closing the window stops a running job; the program ends once it has wound down.
    const int status = tarvo::finish_after_event_loop(QApplication::exec());
    tarvo::end_as_signalled();
    return tarvo::leave_without_teardown(status);
}
