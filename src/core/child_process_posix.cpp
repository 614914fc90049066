#include "core/child_process.h"
#include "core/child_process_capture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

#include "core/line_splitter.h"
#include "core/number_text.h"
#include "core/platform.h"

extern char** environ;

namespace tarvo {
namespace {

[[noreturn]] void throw_start_error(int err, const std::string& program) {
    throw ProcessStartError(std::string(std::strerror(err)) + ": '" + program + "'");
}

// A file descriptor that closes itself.
class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = other.release();
        }
        return *this;
    }
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_ = -1;
};

struct Pipe {
    Fd read;
    Fd write;
};

Pipe make_pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw ProcessStartError(std::strerror(errno));
    return {Fd(fds[0]), Fd(fds[1])};
}

Fd open_null(int flags) {
    const int fd = ::open(null_device_name(), flags | O_CLOEXEC);
    if (fd < 0) throw ProcessStartError(std::strerror(errno));
    return Fd(fd);
}

// Where the child's three standard streams go.
struct Streams {
    int in;
    int out;
    int err;
};

ExitStatus decode_status(int raw) {
    if (WIFEXITED(raw)) return WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) return -WTERMSIG(raw);
    return raw;
}

// Waits for the child and reaps it; -1 when it cannot be waited for.
ExitStatus reap(pid_t pid) {
    int raw = 0;
    pid_t r;
    do {
        r = ::waitpid(pid, &raw, 0);
    } while (r < 0 && errno == EINTR);
    return r == pid ? decode_status(raw) : -1;
}

// The files execvp would try for `name`, in its order: the name itself when it holds a
// slash, otherwise the name in each folder of PATH (an empty entry is the current folder).
std::vector<std::string> exec_candidates(const std::string& name) {
    if (name.find('/') != std::string::npos) return {name};
    const char* path = std::getenv("PATH");
    const std::string_view folders = path ? path : "/bin:/usr/bin";
    std::vector<std::string> candidates;
    std::size_t from = 0;
    for (;;) {
        const std::size_t colon = std::min(folders.find(':', from), folders.size());
        const std::string_view folder = folders.substr(from, colon - from);
        candidates.push_back((folder.empty() ? std::string(".") : std::string(folder)) + "/" +
                             name);
        if (colon == folders.size()) break;
        from = colon + 1;
    }
    return candidates;
}

// Which signals this program was started with ignored: nohup ignores SIGHUP, a script
// starts a background job with SIGINT and SIGQUIT ignored. Taken before main, so that what
// the program sets up itself never counts.
const std::array<bool, NSIG> ignored_at_start = [] {
    std::array<bool, NSIG> ignored{};
    for (int sig = 1; sig < NSIG; ++sig) {
        struct sigaction now {};
        ignored[static_cast<std::size_t>(sig)] =
            ::sigaction(sig, nullptr, &now) == 0 && now.sa_handler == SIG_IGN;
    }
    // With SIGCHLD ignored the system reaps every child itself and no wait can read its exit
    // status, so every probe and conversion would count as failed: it goes back to its default,
    // for the program and its children alike.
    if (ignored[SIGCHLD]) {
        ::signal(SIGCHLD, SIG_DFL);
        ignored[SIGCHLD] = false;
    }
    return ignored;
}();

// Everything the child needs between its start and its exec, made beforehand: the child
// may only make system calls (it shares the memory of a program with threads).
struct ChildStart {
    char* const* argv;
    const char* const* candidates;
    std::size_t candidate_count;
    Streams streams;
    int report_fd;  // the child writes its errno here when no exec succeeds
    pid_t parent;
};

[[noreturn]] void report_and_exit(int fd, int err) {
    while (::write(fd, &err, sizeof err) < 0 && errno == EINTR) {
    }
    ::_exit(127);
}

[[noreturn]] void become_child(const ChildStart& start) {
#ifdef __linux__
    // Nothing of ours runs after a SIGKILL or a crash to end the encoder, so the system
    // does: the child is killed when the thread that started it ends. Every child is waited
    // for on the thread that started it, so only a program that died takes its child along.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != start.parent) ::_exit(127);  // the program died before the line above
#endif
    // A group of its own, so that a stop reaches what the child starts in turn: the real tool
    // under a wrapper script that runs it without exec, or in the background.
    ::setpgid(0, 0);
    // Default handling for every signal, whatever the program has set up (an ignored
    // SIGPIPE, its own handlers), but for those it was started ignoring: a child of a
    // program started with nohup must outlive the hang-up too, as it would under a shell.
    // The child has a table of its own, so ours stays.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    struct sigaction ignored = standard;
    ignored.sa_handler = SIG_IGN;
    for (int sig = 1; sig < NSIG; ++sig) {
        ::sigaction(sig, ignored_at_start[static_cast<std::size_t>(sig)] ? &ignored : &standard,
                    nullptr);
    }

    // A stream that is itself 0, 1 or 2 (a program started with its own closed) is first
    // moved out of the way, so that no dup2 overwrites one still to be copied.
    int from[3] = {start.streams.in, start.streams.out, start.streams.err};
    for (int& fd : from) {
        if (fd > STDERR_FILENO) continue;
        fd = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        if (fd < 0) report_and_exit(start.report_fd, errno);
    }
    for (int target = 0; target < 3; ++target) {
        if (::dup2(from[target], target) < 0) report_and_exit(start.report_fd, errno);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);

    // As execvp: a file that is not there or may not be run sends the search on, any other
    // failure ends it, and a search that found only files it may not run says so.
    int err = ENOENT;
    bool denied = false;
    for (std::size_t i = 0; i < start.candidate_count; ++i) {
        ::execve(start.candidates[i], start.argv, environ);
        err = errno;
        if (err == EACCES) {
            denied = true;
        } else if (err != ENOENT && err != ENOTDIR && err != ESTALE && err != ENODEV &&
                   err != ETIMEDOUT) {
            report_and_exit(start.report_fd, err);
        }
    }
    report_and_exit(start.report_fd, denied ? EACCES : err);
}

// vfork, as posix_spawn does underneath: a fork would copy the page tables of all the
// program's memory (a long log, cached frames) for a child that replaces them at once.
// The child shares our memory until its exec, so it touches only its own stack frames, and
// runs with every signal blocked so that none of our handlers runs in it.
pid_t start_child(const ChildStart& start) {
    const pid_t pid = ::vfork();
    if (pid == 0) become_child(start);
    return pid;
}

pid_t spawn(const std::vector<std::string>& argv, Streams streams) {
    if (argv.empty() || argv.front().empty()) throw_start_error(ENOENT, "");
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const std::vector<std::string> candidates = exec_candidates(argv.front());
    std::vector<const char*> candidate_names;
    candidate_names.reserve(candidates.size());
    for (const auto& c : candidates) candidate_names.push_back(c.c_str());

    Pipe report = make_pipe();
    const ChildStart start{args.data(), candidate_names.data(), candidate_names.size(),
                           streams,     report.write.get(),     ::getpid()};
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &before);
    const pid_t pid = start_child(start);
    const int fork_error = errno;
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (pid < 0) throw_start_error(fork_error, argv.front());

    // The pipe closes with a successful exec; anything read from it is the child's errno.
    report.write.reset();
    int child_error = 0;
    ssize_t n;
    do {
        n = ::read(report.read.get(), &child_error, sizeof child_error);
    } while (n < 0 && errno == EINTR);
    if (n == static_cast<ssize_t>(sizeof child_error)) {
        reap(pid);
        throw_start_error(child_error, argv.front());
    }
    return pid;
}

// Whether the child has ended, without reaping it. One that cannot be waited for counts as
// ended, so that nobody waits for it for ever.
bool has_exited(pid_t pid) {
    siginfo_t info{};
    info.si_pid = 0;
    const int rc = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT | WNOHANG);
    if (rc == 0) return info.si_pid == pid;
    return errno != EINTR;
}

bool exits_before(pid_t pid, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        if (has_exited(pid)) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace

bool signal_ignored_at_start(int signal) {
    return signal > 0 && signal < NSIG && ignored_at_start[static_cast<std::size_t>(signal)];
}

struct ChildProcess::Native {};

ChildProcess::ChildProcess(const std::vector<std::string>& argv, Output output) {
    Fd null_in = open_null(O_RDONLY);
    if (output == Output::merged) {
        Pipe pipe = make_pipe();
        pid_ = spawn(argv, {null_in.get(), pipe.write.get(), pipe.write.get()});
        out_fd_ = pipe.read.release();
    } else {
        Fd null_out = open_null(O_WRONLY);
        pid_ = spawn(argv, {null_in.get(), null_out.get(), null_out.get()});
    }
}

ChildProcess::~ChildProcess() {
    if (out_fd_ >= 0) ::close(out_fd_);
    // A record dropped before its child ended must leave neither a running orphan
    // nor a zombie behind.
    if (!reaped()) {
        terminate(true);
        wait();
    }
}

std::size_t ChildProcess::read_some(char* buffer, std::size_t max) {
    if (out_fd_ < 0) return 0;
    for (;;) {
        const ssize_t n = ::read(out_fd_, buffer, max);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) return 0;
    }
}

std::optional<std::size_t> ChildProcess::read_some_for(char* buffer, std::size_t max,
                                                       int timeout_ms) {
    if (out_fd_ < 0) return 0;
    pollfd p{out_fd_, POLLIN, 0};
    for (;;) {
        const int rc = ::poll(&p, 1, timeout_ms);
        if (rc > 0) return read_some(buffer, max);
        if (rc == 0) return std::nullopt;
        if (errno != EINTR) return 0;
    }
}

bool ChildProcess::terminate(bool hard) {
    std::lock_guard lock(mutex_);
    if (reaped_ || pid_ <= 0) return false;
    // The child's whole group, which it leads; the group's number cannot be handed on while
    // its leader, not yet reaped, holds it.
    const int signal = hard ? SIGKILL : SIGTERM;
    terminate_asked_ = true;
    if (::kill(-static_cast<pid_t>(pid_), signal) == 0) return true;
    return ::kill(pid_, signal) == 0;
}

void ChildProcess::reap_locked() {
    // A child asked to end has ended; what it started and left running (the real tool under a
    // wrapper that died of the request first) ends with it.
    if (terminate_asked_) ::kill(-static_cast<pid_t>(pid_), SIGKILL);
    status_ = reap(pid_);
    reaped_ = true;
}

ExitStatus ChildProcess::wait() {
    {
        std::lock_guard lock(mutex_);
        if (reaped_) return status_;
    }
    // Block without reaping, so that terminate() can still signal the (zombie) child
    // safely until we take the lock and reap it.
    siginfo_t info{};
    int rc;
    do {
        rc = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT);
    } while (rc < 0 && errno == EINTR);
    std::lock_guard lock(mutex_);
    if (!reaped_) reap_locked();
    return status_;
}

bool ChildProcess::wait_for(double seconds) {
    // Converting a limit beyond the clock's range (or NaN) to clock ticks is undefined; a
    // billion seconds is no limit in practice, and NaN or a negative limit means no waiting.
    const double limit = clamped(seconds, 0.0, 1e9);
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(limit));
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (reaped_) return true;
            if (has_exited(pid_)) {
                reap_locked();
                return true;
            }
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool ChildProcess::reaped() const {
    std::lock_guard lock(mutex_);
    return reaped_;
}

namespace {

// How often a captured run looks whether it has been called off.
constexpr std::chrono::milliseconds stop_look_interval{20};

}  // namespace

std::optional<CapturedRun> capture_output(const std::vector<std::string>& argv, RunLimit limit,
                                          const std::stop_token& stop) {
    Fd null_in = open_null(O_RDONLY);
    Pipe out = make_pipe();
    Pipe err = make_pipe();
    const pid_t pid = spawn(argv, {null_in.get(), out.write.get(), err.write.get()});
    out.write.reset();
    err.write.reset();

    // A plain time point beside the flag: GCC cannot follow an optional one through the loop.
    const bool limited = limit.has_value();
    // Ten years stands for "no limit" where a larger one would overflow the clock.
    const std::chrono::milliseconds allowed = std::min<std::chrono::milliseconds>(
        limit.value_or(std::chrono::milliseconds(0)), std::chrono::hours(24 * 365 * 10));
    const auto deadline = std::chrono::steady_clock::now() + allowed;
    const auto kill_and_reap = [pid] {
        if (::kill(-pid, SIGKILL) != 0) ::kill(pid, SIGKILL);
        reap(pid);
    };
    const bool stoppable = stop.stop_possible();
    std::string texts[2];
    pollfd fds[2] = {{out.read.get(), POLLIN, 0}, {err.read.get(), POLLIN, 0}};
    int open_count = 2;
    char buffer[65536];
    while (open_count > 0) {
        if (stop.stop_requested()) {
            kill_and_reap();
            return std::nullopt;
        }
        std::int64_t wait_ms = stoppable ? stop_look_interval.count() : -1;
        if (limited) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                // A named pipe or a stalled network share can keep a reader waiting for ever.
                kill_and_reap();
                throw ProcessTimeoutError(no_answer_text(allowed));
            }
            wait_ms = std::min<std::int64_t>(left.count(), stoppable ? wait_ms : 1000 * 60 * 60);
        }
        const int rc = ::poll(fds, 2, static_cast<int>(wait_ms));
        if (rc == 0) continue;
        if (rc < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                texts[i].append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    // Both outputs closed, but the child may still be stuck on its way out.
    if (limited || stoppable) {
        const auto end = limited ? deadline : std::chrono::steady_clock::time_point::max();
        for (;;) {
            const auto now = std::chrono::steady_clock::now();
            if (exits_before(pid, std::min(end, now + stop_look_interval))) break;
            if (stop.stop_requested()) {
                kill_and_reap();
                return std::nullopt;
            }
            if (std::chrono::steady_clock::now() >= end) {
                kill_and_reap();
                throw ProcessTimeoutError(no_answer_text(allowed));
            }
        }
    }
    return CapturedRun{reap(pid), std::move(texts[0]), std::move(texts[1])};
}

}  // namespace tarvo
