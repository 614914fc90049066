#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/child_process.h"
#include "encode/encode_settings.h"

namespace tarvo {

// Runs one conversion: the ffmpeg pass or passes as child processes, every output
// line handed to the log callback as it arrives, and the two-pass statistics files
// deleted afterwards. `run` is called once, on a worker thread; `stop` may be called
// from any thread at any time and never waits.
class FFmpegJob {
  public:
    using LogCallback = std::function<void(const std::string&)>;

    FFmpegJob(EncodeSettings settings, LogCallback log_cb);
    ~FFmpegJob();
    FFmpegJob(const FFmpegJob&) = delete;
    FFmpegJob& operator=(const FFmpegJob&) = delete;

    // True only when every pass exited with 0 and no stop was requested. Throws
    // ProcessStartError (a std::exception) when a child cannot be started.
    bool run();
    void stop();

    // Runs `cmd` to its end, logging its output; returns its exit status.
    int _stream_process(const std::vector<std::string>& cmd);
    // Deletes every entry beside `prefix` whose name begins with the prefix's own name.
    void _cleanup_passlogs(const std::filesystem::path& prefix);

    // How many children this job has started (they stay counted after they end).
    std::size_t started_children() const;

    const EncodeSettings settings;
    const LogCallback log_cb;

  private:
    using ChunkSink = std::function<bool(std::string_view)>;
    enum class ReadEnd { output_ended, stopped, timed_out };

    // Hands the child's output to `sink` chunk by chunk until its end, until `sink`
    // returns false, or, when nothing arrives for a moment, until a stop is seen or
    // `limit` has passed.
    ReadEnd read_output(ChildProcess& child, const ChunkSink& sink,
                        std::optional<std::chrono::steady_clock::time_point> limit);
    // Waits for the child; once a stop is 5 seconds old, a child still running is killed.
    int wait_honouring_stop(ChildProcess& child);
    // The decoder the input needs so that its alpha survives; nothing on any failure.
    std::optional<std::string> probe_input_decoder();

    std::atomic<bool> _stop{false};
    // Steady-clock time of the first stop, in nanoseconds since the clock's epoch.
    std::atomic<std::int64_t> _stop_since_ns{0};
    mutable std::mutex _procs_mutex;
    std::vector<std::shared_ptr<ChildProcess>> _procs;
    // The input probe while it runs; guarded by _procs_mutex so stop can reach it.
    std::shared_ptr<ChildProcess> _probe;
};

}  // namespace tarvo
