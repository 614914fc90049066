#include "encode/ffmpeg_job.h"

#include <algorithm>
#include <limits>
#include <system_error>

#include "core/banner_names.h"
#include "core/file_hold.h"
#include "core/line_splitter.h"
#include "core/number_text.h"
#include "core/path_text.h"
#include "core/platform.h"
#include "core/size_math.h"
#include "core/stream_info.h"
#include "encode/command_lines.h"
#include "encode/size_fit.h"
#include "encode/size_model.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// How long the worker blocks in one read, so it can notice a stop while a child is silent.
constexpr int read_slice_ms = 100;
// A probe that has not answered by then is given up (the input is taken as it is).
constexpr std::chrono::seconds probe_limit{5};

constexpr const char* could_not_fit_text = "Could not bring the output under the target size";
constexpr const char* no_video_text = "No video stream in the input. Aborting.";

std::int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// A name as ffmpeg's log prints it: a control character other than \b \t \n \v \f \r
// becomes '?'.
std::string as_ffmpeg_prints(std::string_view name) {
    std::string printed(name);
    for (char& c : printed) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x08 || (u > 0x0D && u < 0x20)) c = '?';
    }
    return printed;
}

// ffmpeg (5.1 as much as older ones) ends with status 0 when writing the end of its output
// fails: a full disk while a short clip's only cluster goes out leaves a cut-off file. Its
// line names the output as it was given ("Error writing trailer of {url}: {reason}"), here
// `output` as ffmpeg prints it.
bool tells_output_unwritten(std::string_view line, std::string_view output) {
    const std::size_t first_end = output.find_first_of("\r\n");
    for (const std::string_view start : {"Error writing trailer of ", "Error closing file "}) {
        if (!line.starts_with(start)) continue;
        const std::string_view rest = line.substr(start.size());
        // An output whose name holds a line end has only its first line on this one.
        if (first_end != std::string_view::npos) return rest == output.substr(0, first_end);
        if (rest.starts_with(output) && rest.substr(output.size()).starts_with(": ")) return true;
    }
    return false;
}

bool is_trailing_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string without_trailing_space(std::string_view line) {
    std::size_t end = line.size();
    while (end > 0 && is_trailing_space(line[end - 1])) --end;
    return std::string(line.substr(0, end));
}

// For the log only: nothing is quoted, so an argument with a blank in it looks like two.
std::string joined_by_blanks(const std::vector<std::string>& cmd) {
    std::string text;
    for (std::size_t i = 0; i < cmd.size(); ++i) {
        if (i > 0) text += ' ';
        text += cmd[i];
    }
    return text;
}

// The calendar time, used in file names; durations here are measured with the steady clock, which
// does not jump when the system time is set.
std::int64_t wall_clock_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

FFmpegJob::FFmpegJob(EncodeSettings settings, LogCallback log_cb)
    : settings(std::move(settings)), log_cb(std::move(log_cb)) {}

FFmpegJob::~FFmpegJob() = default;

void FFmpegJob::stop(std::chrono::milliseconds kill_after) {
    std::int64_t never = 0;
    // Zero means that no stop has come yet, so only the first call sets the time and a repeated
    // stop does not restart the grace period.
    _stop_since_ns.compare_exchange_strong(never, now_ns());
    const std::int64_t grace_ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(kill_after).count();
    std::int64_t current = _kill_grace_ns.load();
    // The grace period can only shrink: after calls with 5000 and 1000 ms it is at most 1000, and
    // a later 3000 changes nothing.
    while (grace_ns < current && !_kill_grace_ns.compare_exchange_weak(current, grace_ns)) {
    }
    // Stored after the time and the grace period, so a worker that sees the flag finds both
    // already set.
    _stop.store(true);
    std::lock_guard lock(_procs_mutex);
    if (_probe) _probe->terminate();
    for (const auto& child : _procs) child->terminate();
}

bool FFmpegJob::output_complete() const { return _output_complete.load(); }

// Counts every encoding child started so far, finished ones included, as none is taken off the
// list; helpers run through run_helper are not in it.
std::size_t FFmpegJob::started_children() const {
    std::lock_guard lock(_procs_mutex);
    return _procs.size();
}

FFmpegJob::ReadEnd FFmpegJob::read_output(ChildProcess& child, const ChunkSink& sink,
                                          std::optional<Clock::time_point> limit) {
    std::string buffer(64 * 1024, '\0');
    for (;;) {
        const std::optional<std::size_t> n =
            child.read_some_for(buffer.data(), buffer.size(), read_slice_ms);
        // No value means a silent slice, whereas a count of zero means the end of the output. The
        // stop flag and the limit are looked at only in silence; while data keeps coming, the sink
        // decides whether to go on.
        if (!n) {
            if (_stop.load()) return ReadEnd::stopped;
            if (limit && Clock::now() >= *limit) return ReadEnd::timed_out;
            continue;
        }
        if (*n == 0) return ReadEnd::output_ended;
        if (!sink(std::string_view(buffer.data(), *n))) return ReadEnd::stopped;
    }
}

// Without a stop this waits as long as the child takes. After one, the child has the grace period,
// counted from the first stop() and not from this call, to end by itself before it is killed,
// once.
int FFmpegJob::wait_honouring_stop(ChildProcess& child) {
    bool killed = false;
    while (!child.wait_for(0.1)) {
        if (killed || !_stop.load()) continue;
        const auto since = std::chrono::nanoseconds(now_ns() - _stop_since_ns.load());
        if (since >= std::chrono::nanoseconds(_kill_grace_ns.load())) {
            child.terminate(true);
            killed = true;
        }
    }
    return child.wait();
}

int FFmpegJob::_stream_process(const std::vector<std::string>& cmd) {
    log_cb("$ " + joined_by_blanks(cmd));
    auto child = std::make_shared<ChildProcess>(cmd, ChildProcess::Output::merged);
    {
        std::lock_guard lock(_procs_mutex);
        _procs.push_back(child);
    }

    LineSplitter splitter;
    const auto input = std::find(cmd.begin(), cmd.end(), "-i");
    const std::string printed_output = as_ffmpeg_prints(cmd.back());
    BannerNames names(input != cmd.end() && input + 1 != cmd.end() ? *(input + 1) : "", cmd.back());
    bool stopped = false;
    bool unwritten = false;
    _last_audio_bytes.reset();
    const LineSplitter::Sink log_line = [&](std::string_view line) {
        if (stopped) return;
        if (_stop.load()) {
            stopped = true;
            return;
        }
        if (!names.continues_a_name(line)) {
            if (const auto audio = audio_bytes_from_summary(line)) _last_audio_bytes = audio;
            unwritten = unwritten || tells_output_unwritten(line, printed_output);
        }
        log_cb(without_trailing_space(line));
    };
    const ReadEnd end = read_output(
        *child,
        [&](std::string_view chunk) {
            splitter.feed(chunk, log_line);
            // Looked at for every piece, not only at a line's end: a child that keeps writing
            // without ending a line must not keep a Stop from reaching its kill.
            return !stopped && !_stop.load();
        },
        std::nullopt);
    if (end == ReadEnd::output_ended) splitter.finish(log_line);

    if (_stop.load()) child->terminate();
    const int status = wait_honouring_stop(*child);
    return status == 0 && unwritten ? 1 : status;
}

// Runs a short-lived child whose lines go to on_line instead of the log. It sits in the single
// _probe slot while it runs, so only one helper can be active at a time. on_line returns false
// once it has what it needs.
FFmpegJob::HelperEnd FFmpegJob::run_helper(const std::vector<std::string>& cmd,
                                           const LineSink& on_line,
                                           std::optional<Clock::time_point> limit) {
    if (_stop.load()) return HelperEnd::stopped;
    std::shared_ptr<ChildProcess> child;
    try {
        child = std::make_shared<ChildProcess>(cmd, ChildProcess::Output::merged);
    } catch (const std::exception&) {
        return HelperEnd::failed;
    }
    {
        std::lock_guard lock(_procs_mutex);
        _probe = child;
    }
    // A stop that walked the children just before this one was listed did not reach it.
    if (_stop.load()) child->terminate();

    LineSplitter splitter;
    bool enough = false;
    const LineSplitter::Sink line_sink = [&](std::string_view line) {
        if (!enough && !on_line(line)) enough = true;
    };
    const ReadEnd end = read_output(
        *child,
        [&](std::string_view chunk) {
            splitter.feed(chunk, line_sink);
            return !enough && !_stop.load();
        },
        limit);
    if (end == ReadEnd::output_ended) splitter.finish(line_sink);
    // Killed outright, because wait_honouring_stop uses force only after a stop, and a hung child
    // could otherwise be waited for without end.
    if (end == ReadEnd::timed_out) {
        child->terminate(true);
    } else if (end == ReadEnd::stopped) {
        // Also reached when on_line had enough, since read_output reports a refusing sink as
        // stopped.
        child->terminate();
    }
    const int status = wait_honouring_stop(*child);
    {
        std::lock_guard lock(_procs_mutex);
        _probe.reset();
    }

    if (_stop.load()) return HelperEnd::stopped;
    // Tested before the status, because a child that was ended early need not exit with 0.
    if (enough) return HelperEnd::enough;
    return end == ReadEnd::output_ended && status == 0 ? HelperEnd::finished : HelperEnd::failed;
}

std::optional<std::string> FFmpegJob::probe_input_decoder(bool& no_video) {
    no_video = false;
    std::string answer;
    bool answered = false;
    const HelperEnd end = run_helper(
        video_stream_info_command(utf8_of(settings.input_path)),
        [&](std::string_view line) {
            // ffprobe's errors share the pipe ("[mov,mp4,… @ 0x…] Sample size … is too
            // large" for a damaged file): only a "key=value" line answers about a stream.
            const std::size_t equals = line.find('=');
            if (equals != std::string_view::npos && equals > 0 &&
                line.substr(0, equals).find_first_of(" [") == std::string_view::npos) {
                answered = true;
            }
            answer.append(line).push_back('\n');
            return true;
        },
        Clock::now() + probe_limit);
    if (end != HelperEnd::finished) return std::nullopt;
    // Asked for the first video stream, ffprobe answers nothing when there is none.
    no_video = !answered;
    const std::optional<VideoStreamInfo> info = parse_video_stream_info(answer);
    if (!info) return std::nullopt;
    return alpha_input_decoder(*info);
}

void FFmpegJob::set_size_limit(std::int64_t max_bytes) { _size_limit = max_bytes; }

FFmpegJob::FitEnd FFmpegJob::fit_to_size_limit(
    const std::function<std::vector<std::string>(std::int64_t)>& last_pass_at) {
    if (!_size_limit) return FitEnd::fits;
    const std::int64_t limit = *_size_limit;
    std::int64_t kbps = settings.video_kbps;
    // Every run whose colour and alpha could be measured, oldest first.
    std::vector<SizeObservation> seen;
    for (int extra_run = 1;; ++extra_run) {
        std::error_code ec;
        const std::uintmax_t size_read = fs::file_size(settings.output_path, ec);
        // No size to judge (nothing written): the caller sees that for itself.
        if (ec) return FitEnd::fits;
        const std::int64_t size = byte_count(size_read);
        if (size <= limit) return FitEnd::fits;
        if (extra_run > max_fitting_runs) return FitEnd::too_large;
        if (_stop.load()) return FitEnd::stopped;

        const std::optional<VideoShares> shares = measure_video_shares();
        if (_stop.load()) return FitEnd::stopped;
        if (shares && shares->colour_bytes + shares->alpha_bytes <= size) {
            seen.push_back({.video_kbps = kbps,
                            .colour_bytes = shares->colour_bytes,
                            .alpha_bytes = shares->alpha_bytes,
                            .other_bytes = size - shares->colour_bytes - shares->alpha_bytes,
                            .seconds = shares->seconds});
            const std::optional<std::int64_t> next = modelled_video_kbps(seen, limit);
            if (!next) return FitEnd::too_large;
            kbps = *next;
        } else {
            // Without the shares the file is scaled whole, the audio left out.
            const std::int64_t audio = _last_audio_bytes.value_or(0);
            if (audio >= limit) return FitEnd::too_large;
            const std::int64_t next = fitted_video_kbps(kbps, size, limit, audio);
            // At 1 kb/s no lower bitrate is left, and the same run again would change nothing.
            if (next >= kbps) return FitEnd::too_large;
            kbps = next;
        }
        const auto [size_text, limit_text] = human_sizes_apart(size, limit);
        log_cb("Output " + size_text + " is over the target " + limit_text +
               "; encoding again at " + whole_text(kbps) + " kb/s (try " + whole_text(extra_run) +
               " of " + whole_text(max_fitting_runs) + ")");
        const int status = _stream_process(last_pass_at(kbps));
        if (_stop.load()) return FitEnd::stopped;
        if (status != 0) return FitEnd::pass_failed;
    }
}

bool FFmpegJob::run() {
    bool no_video = false;
    const std::optional<std::string> input_decoder = probe_input_decoder(no_video);
    // ffmpeg would make a WebM of the sound alone and call it a success.
    if (no_video && !_stop.load()) {
        log_cb(no_video_text);
        return false;
    }
    std::int64_t seconds = wall_clock_seconds();
    // Only two passes keep anything there: a temporary folder that is gone (a RAM disk or a
    // stick no longer there) must not fail a one-pass run.
    const fs::path temp_dir = settings.two_pass ? fs::temp_directory_path() : fs::path();
    CommandLines lines = build_command_lines(settings, seconds, temp_dir, input_decoder);
    // An extra run keeps the clock reading, so pass 2 finds the statistics of pass 1.
    const auto last_pass_at = [&](std::int64_t kbps) {
        EncodeSettings retry = settings;
        retry.video_kbps = kbps;
        CommandLines again = build_command_lines(retry, seconds, temp_dir, input_decoder);
        return settings.two_pass ? again.pass2 : again.one_pass;
    };

    if (!settings.two_pass) {
        const int status = _stream_process(lines.one_pass);
        if (status != 0 || _stop.load()) return false;
        const FitEnd fit = fit_to_size_limit(last_pass_at);
        if (fit == FitEnd::too_large) log_cb(could_not_fit_text);
        _output_complete = (fit == FitEnd::fits || fit == FitEnd::too_large) && !_stop.load();
        return fit == FitEnd::fits && !_stop.load();
    }

    // What killed conversions left in the temporary folder goes first. This run's own
    // statistics file is made now and held until the clean-up, so that a later run can tell
    // it from one of theirs; ffmpeg writes it in pass 1 as it would a new one.
    remove_abandoned_files(temp_dir, is_statistics_file_name);
    fs::path own_statistics = statistics_file(lines.log_prefix);
    FileHold statistics;
    std::error_code not_held;
    bool made = create_new_file(own_statistics, statistics, not_held);
    // Taken by a run of a clip of the same name that started in the same second (in another
    // copy of the program): the next second's name keeps the two runs apart.
    for (int later = 1; !made && not_held == std::errc::file_exists && later <= 60; ++later) {
        seconds = wall_clock_seconds() + later;
        lines = build_command_lines(settings, seconds, temp_dir, input_decoder);
        own_statistics = statistics_file(lines.log_prefix);
        made = create_new_file(own_statistics, statistics, not_held);
    }
    const auto remove_own = [&] {
        statistics.release();
        // Ours for certain (made anew): removed by name, also where the file system cannot
        // tell a held file from one that is not (NFS, or no locks at all).
        std::error_code ignored;
        if (made) fs::remove(own_statistics, ignored);
    };
    const auto clean_up = [&] {
        remove_own();
        _cleanup_passlogs(lines.log_prefix);
    };

    int pass1 = 0;
    try {
        pass1 = _stream_process(lines.pass1);
    } catch (...) {
        // An error out of pass 1, such as an ffmpeg that cannot be started, would otherwise
        // leave the empty file made above for good.
        remove_own();
        throw;
    }
    if (_stop.load()) {
        clean_up();
        return false;
    }
    if (pass1 != 0) {
        log_cb("Pass 1 failed. Aborting.");
        clean_up();
        return false;
    }

    const int pass2 = _stream_process(lines.pass2);
    const FitEnd fit =
        pass2 == 0 && !_stop.load() ? fit_to_size_limit(last_pass_at) : FitEnd::pass_failed;
    clean_up();
    if (_stop.load()) return false;
    if (fit == FitEnd::pass_failed) {
        log_cb("Pass 2 failed.");
        return false;
    }
    _output_complete = fit == FitEnd::fits || fit == FitEnd::too_large;
    if (fit == FitEnd::too_large) log_cb(could_not_fit_text);
    return fit == FitEnd::fits;
}

void FFmpegJob::_cleanup_passlogs(const fs::path& prefix) {
    const std::string name = utf8_of(prefix.filename());
    // An empty name would select every entry of the folder.
    if (name.empty()) return;
    const fs::path folder = prefix.has_parent_path() ? prefix.parent_path() : fs::path(".");

    std::error_code ec;
    std::vector<fs::path> selected;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (name_has_prefix(utf8_of(it->path().filename()), name)) selected.push_back(it->path());
    }
    for (const auto& entry : selected) {
        // Deleted as a file: a folder of that name stays. So does the statistics file that
        // another run holds, whose prefix this one can begin ("alert" and "alert_v2").
        const fs::file_status status = fs::symlink_status(entry, ec);
        if (fs::is_directory(status)) continue;
        if (fs::is_regular_file(status)) {
            remove_unless_held(entry);
        } else {
            fs::remove(entry, ec);
        }
    }
}

}  // namespace tarvo
