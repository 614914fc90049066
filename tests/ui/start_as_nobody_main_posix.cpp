// Presses Start for the clip argv[1] with the save folder argv[2] as an ordinary user would:
// run as root, it first becomes the nobody user, for whom permissions are checked. It prints
// each box shown, one per line as "title|text", and then "status: {status bar}".
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <cstdio>
#include <memory>

#include "answering_dialogs.h"
#include "ui/app.h"

namespace {

bool become_nobody() {
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) return false;
    const gid_t group = nobody->pw_gid;
    return ::setgroups(1, &group) == 0 && ::setgid(nobody->pw_gid) == 0 &&
           ::setuid(nobody->pw_uid) == 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 3) return 2;
    if (::geteuid() == 0 && !become_nobody()) {
        std::printf("cannot become nobody\n");
        return 4;
    }
    QApplication application(argc, argv);
    tarvo::test::AnsweringDialogs::Record record;
    tarvo::App app(std::make_unique<tarvo::test::AnsweringDialogs>(record));
    app.input_var->setText(QString::fromLocal8Bit(argv[1]));
    app.folder_var->setText(QString::fromLocal8Bit(argv[2]));
    app._start();
    for (const auto& box : record.boxes) {
        std::printf("%s|%s\n", box.title.toUtf8().constData(), box.text.toUtf8().constData());
    }
    std::printf("status: %s\n", app.status_var->text().toUtf8().constData());
    std::fflush(stdout);
    return 0;
}
