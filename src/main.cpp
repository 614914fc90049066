#include <QApplication>

#include "ui/app.h"
#include "ui/font_preload.h"
#include "ui/job_link.h"
#include "ui/termination_signals.h"

int main(int argc, char* argv[]) {
    tarvo::FontPreload fonts;
    QApplication application(argc, argv);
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
