// The program's start-up as bench_startup times it: what src/main.cpp does, except that the
// window closes itself once it has been painted, so the process builds, shows and leaves.
// With STARTUP_T0 set to the steady-clock nanoseconds of its launch, it prints when each
// step ended.
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "close_when_painted.h"
#include "ui/app.h"
#include "ui/font_preload.h"
#include "ui/job_link.h"
#include "ui/termination_signals.h"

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

}  // namespace

int main(int argc, char* argv[]) {
    step("main");
    int status = 0;
    {
        tarvo::FontPreload fonts;
        QApplication application(argc, argv);
        step("QApplication");
        fonts.wait();
        step("font configuration loaded");
        tarvo::App app;
        step("App built");
        tarvo::close_on_termination_signals(app);
        tarvo::bench::CloseWhenPainted closer(&app, step);
        app.show();
        step("shown");
        status = tarvo::finish_after_event_loop(QApplication::exec());
        step("event loop left");
        tarvo::end_as_signalled();
        // STARTUP_TEARDOWN=1: the window and Qt torn down, as the program did before.
        if (!std::getenv("STARTUP_TEARDOWN")) return tarvo::leave_without_teardown(status);
    }
    step("window and application gone");
    return status;
}
