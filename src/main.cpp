#include <QApplication>

#include "ui/app.h"
#include "ui/job_link.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    tarvo::App app;
    app.show();
    // Closing the window while a job runs ends the program at once, without waiting for the
    // encoder or stopping it.
    return tarvo::finish_after_event_loop(QApplication::exec());
}
