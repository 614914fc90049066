// B3: the time from stop() to run() returning while the child streams progress lines.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "encode/ffmpeg_job.h"
#include "stand_in_settings.h"
#include "test_support.h"

int main() {
    using Clock = std::chrono::steady_clock;
    tarvo::test::FakeTools tools({"ffmpeg"}, true);
    tarvo::test::TempDir tmp;
    tools.set("TMPDIR", tmp.path().string());
    tools.set("FAKE_MODE", "slow:1000000:1");

    constexpr int rounds = 20;
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        // Atomic because the loop below reads it while the job, running on the worker thread, is
        // still counting.
        std::atomic<int> lines{0};
        tarvo::FFmpegJob job(tarvo::bench::stand_in_settings(i % 2 == 1),
                             [&](const std::string&) { ++lines; });
        Clock::time_point returned;
        std::thread worker([&] {
            job.run();
            returned = Clock::now();
        });
        while (lines.load() < 50) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Taken before stop(), so the time spent inside that call counts too. The worker writes
        // its own time stamp, which may be read only after join().
        const auto stopped = Clock::now();
        job.stop();
        worker.join();
        ms.push_back(std::chrono::duration<double, std::milli>(returned - stopped).count());
    }
    // Sorting puts the maximum last. With 20 values, index 10 is the upper of the two middle ones,
    // not their mean.
    std::sort(ms.begin(), ms.end());
    std::printf(
        "B3 stop to return over %d runs (one and two passes): median %.2f ms, max %.2f ms "
        "(goal <= 50 ms)\n",
        rounds, ms[ms.size() / 2], ms.back());
    return 0;
}
