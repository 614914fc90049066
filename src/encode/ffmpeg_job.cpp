#include "encode/ffmpeg_job.h"

#include <system_error>

#include "core/line_splitter.h"
#include "core/platform.h"
#include "core/stream_info.h"
#include "encode/command_lines.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// How long a child may go on after the first stop before it is killed outright.
constexpr std::chrono::seconds kill_grace{5};
// How long the worker blocks in one read, so it can notice a stop while a child is silent.
constexpr int read_slice_ms = 100;
// A probe that has not answered by then is given up (the input is taken as it is).
constexpr std::chrono::seconds probe_limit{5};

std::int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

bool is_trailing_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string without_trailing_space(std::string_view line) {
    std::size_t end = line.size();
    while (end > 0 && is_trailing_space(line[end - 1])) --end;
    return std::string(line.substr(0, end));
}

std::string joined_by_blanks(const std::vector<std::string>& cmd) {
    std::string text;
    for (std::size_t i = 0; i < cmd.size(); ++i) {
        if (i > 0) text += ' ';
        text += cmd[i];
    }
    return text;
}

std::int64_t wall_clock_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

FFmpegJob::FFmpegJob(EncodeSettings settings, LogCallback log_cb)
    : settings(std::move(settings)), log_cb(std::move(log_cb)) {}

FFmpegJob::~FFmpegJob() = default;

void FFmpegJob::stop() {
    std::int64_t never = 0;
    _stop_since_ns.compare_exchange_strong(never, now_ns());
    _stop.store(true);
    std::lock_guard lock(_procs_mutex);
    if (_probe) _probe->terminate();
    for (const auto& child : _procs) child->terminate();
}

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
        if (!n) {
            if (_stop.load()) return ReadEnd::stopped;
            if (limit && Clock::now() >= *limit) return ReadEnd::timed_out;
            continue;
        }
        if (*n == 0) return ReadEnd::output_ended;
        if (!sink(std::string_view(buffer.data(), *n))) return ReadEnd::stopped;
    }
}

int FFmpegJob::wait_honouring_stop(ChildProcess& child) {
    bool killed = false;
    while (!child.wait_for(0.1)) {
        if (killed || !_stop.load()) continue;
        const auto since = std::chrono::nanoseconds(now_ns() - _stop_since_ns.load());
        if (since >= kill_grace) {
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
    bool stopped = false;
    const LineSplitter::Sink log_line = [&](std::string_view line) {
        if (stopped) return;
        if (_stop.load()) {
            stopped = true;
            return;
        }
        log_cb(without_trailing_space(line));
    };
    const ReadEnd end = read_output(
        *child,
        [&](std::string_view chunk) {
            splitter.feed(chunk, log_line);
            return !stopped;
        },
        std::nullopt);
    if (end == ReadEnd::output_ended) splitter.finish(log_line);

    if (_stop.load()) child->terminate();
    return wait_honouring_stop(*child);
}

std::optional<std::string> FFmpegJob::probe_input_decoder() {
    if (_stop.load()) return std::nullopt;
    std::shared_ptr<ChildProcess> probe;
    try {
        probe = std::make_shared<ChildProcess>(
            video_stream_info_command(settings.input_path.string()), ChildProcess::Output::merged);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    {
        std::lock_guard lock(_procs_mutex);
        _probe = probe;
    }
    // A stop that walked the children just before the probe was listed did not reach it.
    if (_stop.load()) probe->terminate();

    std::string answer;
    const ReadEnd end = read_output(
        *probe,
        [&](std::string_view chunk) {
            answer += chunk;
            return true;
        },
        Clock::now() + probe_limit);
    if (end == ReadEnd::timed_out) {
        probe->terminate(true);
    } else if (end == ReadEnd::stopped) {
        probe->terminate();
    }
    const int status = wait_honouring_stop(*probe);
    {
        std::lock_guard lock(_procs_mutex);
        _probe.reset();
    }

    if (end != ReadEnd::output_ended || status != 0) return std::nullopt;
    const std::optional<VideoStreamInfo> info = parse_video_stream_info(answer);
    if (!info) return std::nullopt;
    return alpha_input_decoder(*info);
}

bool FFmpegJob::run() {
    const std::optional<std::string> input_decoder = probe_input_decoder();
    const CommandLines lines = build_command_lines(settings, wall_clock_seconds(),
                                                   fs::temp_directory_path(), input_decoder);

    if (!settings.two_pass) {
        const int status = _stream_process(lines.one_pass);
        return status == 0 && !_stop.load();
    }

    const int pass1 = _stream_process(lines.pass1);
    if (_stop.load()) {
        _cleanup_passlogs(lines.log_prefix);
        return false;
    }
    if (pass1 != 0) {
        log_cb("Pass 1 failed. Aborting.");
        _cleanup_passlogs(lines.log_prefix);
        return false;
    }

    const int pass2 = _stream_process(lines.pass2);
    _cleanup_passlogs(lines.log_prefix);
    if (_stop.load()) return false;
    if (pass2 != 0) {
        log_cb("Pass 2 failed.");
        return false;
    }
    return true;
}

void FFmpegJob::_cleanup_passlogs(const fs::path& prefix) {
    const std::string name = prefix.filename().string();
    // An empty name would select every entry of the folder.
    if (name.empty()) return;
    const fs::path folder = prefix.has_parent_path() ? prefix.parent_path() : fs::path(".");

    std::error_code ec;
    std::vector<fs::path> selected;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (name_has_prefix(it->path().filename().string(), name)) selected.push_back(it->path());
    }
    for (const auto& entry : selected) {
        // Deleted as a file: a folder of that name stays.
        if (fs::is_directory(fs::symlink_status(entry, ec))) continue;
        fs::remove(entry, ec);
    }
}

}  // namespace tarvo
