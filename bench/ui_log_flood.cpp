// B5: floods the real window's log from a worker thread and reports how many lines per second
// it showed, from the first put to the last shown, and how long the window's own 10 ms timer
// had to wait at worst.
//   bench_ui_log_flood [entries]        (default 300000)
#include <QApplication>
#include <QPlainTextEdit>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "ui/app.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Stays at -1 when the file cannot be opened or has no VmRSS line; sscanf returns 1 only once the
// label has matched and a number was read.
long resident_kib() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, status)) {
        if (std::sscanf(line, "VmRSS: %ld kB", &kib) == 1) break;
    }
    std::fclose(status);
    return kib;
}

}  // namespace

// The final 0 keeps a value already set in the environment, and both variables must be in place
// before QApplication picks its platform.
int main(int argc, char* argv[]) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("QT_QPA_OFFSCREEN_NO_GLX", "1", 0);
    QApplication application(argc, argv);
    // atoi gives 0 for text that is no number, which max raises to 1.
    const int entries = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300000;

    tarvo::App app;
    app.show();
    QApplication::processEvents();

    double worst_gap_ms = 0;
    long ticks = 0;
    Clock::time_point last_tick = Clock::now();
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        // The gap runs from tick to tick, so it includes the 10 ms period: ticks at 100 and 135 ms
        // count as 35.
        worst_gap_ms = std::max(worst_gap_ms, ms_between(last_tick, now));
        last_tick = now;
        ++ticks;
        // An empty document already has one block and each shown line adds another, so 300000
        // entries are all there at 300001 blocks.
        if (app.log_text->blockCount() > entries) QApplication::quit();
    });

    const Clock::time_point started = Clock::now();
    Clock::time_point all_put;
    std::thread producer([&] {
        for (int i = 0; i < entries; ++i) {
            app._log("frame=" + std::to_string(i) + " fps=30 q=12.0 size=1024kB time=00:00:01.00");
        }
        all_put = Clock::now();
    });
    // Restarted here so that building the window and starting the thread do not count as a gap.
    last_tick = Clock::now();
    ticker.start(10);
    QApplication::exec();
    const Clock::time_point all_shown = Clock::now();
    // all_put is written by the producer, so it may be read only after this join.
    producer.join();

    const QStringList lines = app.log_text->toPlainText().split(QLatin1Char('\n'));
    // The last line end leaves an empty piece after the split: 2 entries give 3 pieces. A wrong
    // count also skips the loop below, which keeps its index in range.
    bool in_order = lines.size() == entries + 1;
    for (int i = 0; in_order && i < entries; ++i) {
        // The space after the number keeps frame=1 from matching frame=10.
        in_order = lines[i].startsWith(QStringLiteral("frame=%1 ").arg(i));
    }

    std::printf("entries              %d\n", entries);
    std::printf("all put after        %.1f ms\n", ms_between(started, all_put));
    std::printf("all shown after      %.1f ms\n", ms_between(started, all_shown));
    std::printf("10 ms timer ticks    %ld\n", ticks);
    std::printf("worst timer wait     %.1f ms\n", worst_gap_ms);
    std::printf("in order             %s\n", in_order ? "yes" : "NO");
    std::printf("resident memory      %ld KiB\n", resident_kib());
    const double per_second = entries / (ms_between(started, all_shown) / 1000.0);
    const bool met = in_order && per_second >= 250000 && worst_gap_ms <= 50;
    std::printf(
        "B5 %d lines: %.0f lines/s, longest wait %.1f ms (goal >= 250000 lines/s, <= 50 ms): %s\n",
        entries, per_second, worst_gap_ms, met ? "met" : "MISSED");
    return met ? 0 : 1;
}
