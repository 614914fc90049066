// The toolkit's own floor for bench_startup: a Qt window with one label, built, shown once
// painted, and left, the same way as bench_startup_window leaves.
#include <QApplication>
#include <QLabel>

#include "close_when_painted.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QLabel label(QStringLiteral("Tarvo Studio"));
    tarvo::bench::CloseWhenPainted closer(&label);
    label.show();
    return QApplication::exec();
}
