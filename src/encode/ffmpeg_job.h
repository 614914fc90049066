#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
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
#include "encode/output_shares.h"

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
    // Asks every child to end at once; one still running `kill_after` after the first stop
    // is killed. A later stop with a shorter grace shortens it.
    void stop(std::chrono::milliseconds kill_after = default_kill_grace);

    // How long a child may go on after a plain stop before it is killed outright.
    static constexpr std::chrono::milliseconds default_kill_grace{5000};

    // After run(): whether the last pass wrote a complete output, which is also so when the
    // run failed only because the output stayed over the size limit.
    bool output_complete() const;

    // Target-size mode: an output that comes out larger than `max_bytes` has its last pass
    // run again at a lower video bitrate (pass 2 alone on the pass-1 statistics), up to 3
    // times; still too large, the run fails and the file stays. Call before run(); without
    // it the size of the output is not looked at.
    void set_size_limit(std::int64_t max_bytes);

    // After a successful run, on the worker thread: whether the output, decoded with its
    // alpha, has a pixel with alpha below 255. Nothing when stopped or when the check fails
    // (no output, a decoder error). Stop reaches it like every child of the job.
    std::optional<bool> output_has_transparency();
    // The same for a file elsewhere, such as the output once it has been moved into place.
    std::optional<bool> output_has_transparency(const std::filesystem::path& file);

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
    // Takes one line of a helper child's output; false when nothing more is wanted.
    using LineSink = std::function<bool(std::string_view)>;
    enum class ReadEnd { output_ended, stopped, timed_out };
    // How a helper child (a probe or a check, not a pass) ended.
    enum class HelperEnd { finished, enough, stopped, failed };
    enum class FitEnd { fits, stopped, pass_failed, too_large };

    // Hands the child's output to `sink` chunk by chunk until its end, until `sink`
    // returns false, or, when nothing arrives for a moment, until a stop is seen or
    // `limit` has passed.
    ReadEnd read_output(ChildProcess& child, const ChunkSink& sink,
                        std::optional<std::chrono::steady_clock::time_point> limit);
    // Waits for the child; once a stop is 5 seconds old, a child still running is killed.
    int wait_honouring_stop(ChildProcess& child);
    // Runs a helper child to its end with its output lines going to `on_line`, not to the
    // log: finished means exit status 0. A child that cannot be started, fails, or passes
    // `limit` is failed; stop ends it like a pass.
    HelperEnd run_helper(const std::vector<std::string>& cmd, const LineSink& on_line,
                         std::optional<std::chrono::steady_clock::time_point> limit);
    // The decoder the input needs so that its alpha survives; nothing on any failure.
    // `no_video` is set when the probe answered that the input has no video stream at all.
    std::optional<std::string> probe_input_decoder(bool& no_video);
    // What the output's colour and alpha came to, read from its packets by a helper child;
    // nothing when that fails or a stop ends it.
    std::optional<VideoShares> measure_video_shares();
    // Runs the last pass again, built by `last_pass_at` for a video bitrate, while the
    // output is over the size limit.
    FitEnd fit_to_size_limit(
        const std::function<std::vector<std::string>(std::int64_t)>& last_pass_at);

    std::atomic<bool> _stop{false};
    // Steady-clock time of the first stop, in nanoseconds since the clock's epoch.
    std::atomic<std::int64_t> _stop_since_ns{0};
    std::atomic<std::int64_t> _kill_grace_ns{
        std::chrono::duration_cast<std::chrono::nanoseconds>(default_kill_grace).count()};
    std::atomic<bool> _output_complete{false};
    mutable std::mutex _procs_mutex;
    std::vector<std::shared_ptr<ChildProcess>> _procs;
    // The helper child while it runs; guarded by _procs_mutex so stop can reach it.
    std::shared_ptr<ChildProcess> _probe;
    std::optional<std::int64_t> _size_limit;
    // Audio bytes that the last pass's closing summary named; worker thread only.
    std::optional<std::int64_t> _last_audio_bytes;
};

}  // namespace tarvo
