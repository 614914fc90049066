// The program's start-up as bench_startup times it: what src/main.cpp does, except that the
// window closes itself once it has been painted, so the process builds, shows and leaves.
// With STARTUP_T0 set to the steady-clock nanoseconds of its launch, it prints when each
// step ended.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "ui/app.h"
#include "ui/job_link.h"

namespace {

using Clock = std::chrono::steady_clock;

void step(const char* what) {
    static const char* t0 = std::getenv("STARTUP_T0");
    if (!t0) return;
    const double ns =
        static_cast<double>(Clock::now().time_since_epoch().count()) - std::strtod(t0, nullptr);
    std::printf("%8.1f ms  %s\n", ns / 1e6, what);
    std::fflush(stdout);
}

// Closes the window after its first paint has been handed to the screen.
class CloseWhenPainted : public QObject {
  public:
    explicit CloseWhenPainted(QWidget* window) : window_(window) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Paint && !closing_) {
            closing_ = true;
            step("first paint of the window");
            QTimer::singleShot(0, window_, [this] {
                step("first paint done");
                window_->close();
            });
        }
        return false;
    }

  private:
    QWidget* window_;
    bool closing_ = false;
};

}  // namespace

int main(int argc, char* argv[]) {
    step("main");
    int status = 0;
    {
        QApplication application(argc, argv);
        step("QApplication");
        tarvo::App app;
        step("App built");
        CloseWhenPainted closer(&app);
        app.installEventFilter(&closer);
        app.show();
        step("shown");
        status = QApplication::exec();
        step("event loop left");
    }
    step("window and application gone");
    return tarvo::finish_after_event_loop(status);
}
