// B1: how fast FFmpegJob streams a child's lines to the log callback, and how much
// memory that takes. The stand-in tool prints 1,000,000 short lines as ffmpeg.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include "encode/ffmpeg_job.h"
#include "stand_in_settings.h"
#include "test_support.h"

namespace {

long peak_rss_kib() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main() {
    constexpr long line_count = 1'000'000;
    tarvo::test::FakeTools tools({"ffmpeg"}, true);
    tools.set("FAKE_MODE", "lines:" + std::to_string(line_count));

    const long rss_before = peak_rss_kib();
    long received = 0;
    tarvo::FFmpegJob job(tarvo::bench::stand_in_settings(false),
                         [&](const std::string&) { ++received; });
    const auto start = std::chrono::steady_clock::now();
    const bool ok = job.run();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("B1 lines streamed: %ld (run returned %s)\n", received - 1, ok ? "true" : "false");
    std::printf("B1 time: %.3f s, %.0f lines/s (goal >= 500000)\n", seconds,
                static_cast<double>(line_count) / seconds);
    std::printf("B1 peak RSS: %ld KiB before the run, %ld KiB after\n", rss_before, peak_rss_kib());
    return ok && received - 1 == line_count ? 0 : 1;
}
