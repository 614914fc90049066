#include "ui/termination_signals.h"

#include <QCoreApplication>
#include <QWidget>

#include "ui/job_link.h"

namespace tarvo {

// A user's close, and Task Manager's "End task", come to the window as a close event. A
// logoff, a shutdown or an installer's restart manager come as WM_QUERYENDSESSION and then
// WM_ENDSESSION, during which Qt announces aboutToQuit and closes the windows; the system may
// end the process as soon as WM_ENDSESSION has been answered, so the stopped job is given its
// time to tidy up before that answer, as main gives it after the event loop.
void close_on_termination_signals(QWidget& window) {
    QObject::connect(
        qApp, &QCoreApplication::aboutToQuit, &window,
        [&window] {
            if (window.isVisible()) window.close();
            workers_wound_down();
        },
        Qt::DirectConnection);
}

void end_as_signalled() {}

}  // namespace tarvo
