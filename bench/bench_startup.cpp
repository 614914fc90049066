// Start-up of the window against a one-label Tk window, each timed as a whole process (start,
// build, show, leave) and run in turns, 10 times each; prints both medians and their ratio,
// and for scale the same for a one-label Qt window. Needs a display (xvfb-run) and wish; where
// python3 has tkinter, the same label from Python is timed too, started as its interpreter.
//   bench_startup [runs]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/child_process.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double timed_run_ms(const std::vector<std::string>& argv) {
    const Clock::time_point start = Clock::now();
    const tarvo::ExitStatus status = tarvo::run_discarding(argv);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (status != 0) {
        std::fprintf(stderr, "%s exited with %d\n", argv.front().c_str(), status);
        std::exit(EXIT_FAILURE);
    }
    return ms;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// The interpreter itself, not the name on PATH: a version manager's shim in front of it
// (pyenv's is a shell script) adds some 90 ms to every start, which would be counted as Tk's.
// Empty where there is no python3 with tkinter.
std::string python_with_tk() {
    try {
        const tarvo::CapturedRun run = tarvo::run_captured(
            {"python3", "-c", "import sys, tkinter; sys.stdout.write(sys.executable)"});
        return run.status == 0 ? run.out : std::string();
    } catch (const tarvo::ProcessStartError&) {
        return {};
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "bench_startup needs a display: run it under xvfb-run\n");
        return EXIT_FAILURE;
    }
    const fs::path here = fs::read_symlink("/proc/self/exe").parent_path();
    const std::vector<std::string> window = {(here / "bench_startup_window").string()};
    const std::vector<std::string> tk = {"wish", TARVO_BENCH_SOURCE_DIR "/startup_label.tcl"};
    const std::vector<std::string> qt_label = {(here / "bench_startup_qt_label").string()};
    const std::string python = python_with_tk();
    const bool with_py_tk = !python.empty();
    const std::vector<std::string> py_tk = {python, TARVO_BENCH_SOURCE_DIR "/startup_label.py"};
    // The same by the name on PATH, launcher and all, as the goal's figure was taken.
    const std::vector<std::string> py_tk_by_name = {"python3",
                                                    TARVO_BENCH_SOURCE_DIR "/startup_label.py"};

    // One of each first, untimed, so that neither pays for a cold disk cache.
    timed_run_ms(window);
    timed_run_ms(tk);
    timed_run_ms(qt_label);
    if (with_py_tk) timed_run_ms(py_tk);
    if (with_py_tk) timed_run_ms(py_tk_by_name);
    std::vector<double> py_tk_ms;
    std::vector<double> py_tk_by_name_ms;
    std::vector<double> window_ms;
    std::vector<double> tk_ms;
    std::vector<double> qt_label_ms;
    for (int i = 0; i < runs; ++i) {
        window_ms.push_back(timed_run_ms(window));
        tk_ms.push_back(timed_run_ms(tk));
        qt_label_ms.push_back(timed_run_ms(qt_label));
        if (with_py_tk) {
            py_tk_ms.push_back(timed_run_ms(py_tk));
            py_tk_by_name_ms.push_back(timed_run_ms(py_tk_by_name));
        }
        std::printf("run %2d: window %6.1f ms, Tk %6.1f ms, Qt label %6.1f ms", i + 1,
                    window_ms.back(), tk_ms.back(), qt_label_ms.back());
        if (with_py_tk) {
            std::printf(", Python Tk %6.1f ms (by name %6.1f ms)", py_tk_ms.back(),
                        py_tk_by_name_ms.back());
        }
        std::printf("\n");
    }
    if (with_py_tk) {
        std::printf("one-label Tk window from Python (%s), median %.1f ms: window %.3f of it\n",
                    python.c_str(), median(py_tk_ms), median(window_ms) / median(py_tk_ms));
        std::printf("the same started as python3 from PATH, median %.1f ms: window %.3f of it\n",
                    median(py_tk_by_name_ms), median(window_ms) / median(py_tk_by_name_ms));
    }
    std::printf("one-label Qt window, median %.1f ms: %.3f of Tk\n", median(qt_label_ms),
                median(qt_label_ms) / median(tk_ms));
    const double ratio = median(window_ms) / median(tk_ms);
    std::printf(
        "B6 start-up, median of %d: window %.1f ms, one-label Tk %.1f ms, ratio %.3f "
        "(goal <= 0.35): %s\n",
        runs, median(window_ms), median(tk_ms), ratio, ratio <= 0.35 ? "met" : "MISSED");
    return ratio <= 0.35 ? EXIT_SUCCESS : EXIT_FAILURE;
}
