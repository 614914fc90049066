#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "ui/app.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    tarvo::App app;
    app.show();
    const int status = QApplication::exec();
    if (app.job_running()) {
        // Closing the window ends the program at once: the running encoder is neither waited
        // for nor stopped, and nothing is torn down under the worker's feet.
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
