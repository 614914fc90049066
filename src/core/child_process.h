#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

namespace tarvo {

// A child that could not be started; what() is the system's own description.
class ProcessStartError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A child that had not ended within its time limit and was killed; what() says so in the
// words shown to the user ("no answer within 10 s").
class ProcessTimeoutError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// How long a run_captured or run_discarding child may take; nothing means no limit.
using RunLimit = std::optional<std::chrono::milliseconds>;

// Exit status as a number: the exit code, or minus the signal number for a child
// ended by a signal (POSIX). On Windows it is the exit code the system reports, which for
// a child ended by terminate() is TERMINATED_EXIT_CODE.
using ExitStatus = int;

// The exit code that terminate() gives a child on Windows, where a process cannot be asked
// to end and is ended outright.
inline constexpr ExitStatus TERMINATED_EXIT_CODE = 1;

// The system's number for a process.
using ProcessId = std::int64_t;

// One started child process. Its standard input is the null device; on POSIX it starts
// with no signal blocked and each at its default, but for those that this program was
// started with ignored (nohup), which it keeps ignored as a shell would; SIGCHLD is the
// exception, put back to its default for the program too, as waiting for a child needs it.
// Terminate may be called from any thread at any time: the child is signalled only while it
// has not been reaped (on Windows, only through the process handle this object holds open),
// so a process number the system has handed on is never reached.
//
// A child does not outlive a program ended from outside or by a crash: on Linux the system
// kills it once the thread that started it has ended, so a child is waited for on the
// thread that started it; on Windows every child is in a job that ends with the program.
// This holds for run_captured and the others below too.
class ChildProcess {
  public:
    enum class Output {
        merged,   // standard output and standard error share one pipe, read with read_line
        discard,  // both go to the null device
    };

    // Starts argv[0], looked up on PATH, with argv as its arguments and no shell. On
    // Windows the name is looked up on PATH alone, never in the current folder, with ".exe"
    // added, and no console window is opened. Throws ProcessStartError.
    ChildProcess(const std::vector<std::string>& argv, Output output);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Merged output only: reads up to `max` bytes of output; 0 at the end of the output.
    // Retries on EINTR.
    std::size_t read_some(char* buffer, std::size_t max);
    // As read_some, but gives up after `timeout_ms` with nothing read (nullopt).
    std::optional<std::size_t> read_some_for(char* buffer, std::size_t max, int timeout_ms);

    // Sends SIGTERM (or SIGKILL when `hard`) unless the child has already been reaped.
    // Returns whether a signal was sent. On Windows both end the child outright
    // (TerminateProcess with TERMINATED_EXIT_CODE).
    bool terminate(bool hard = false);

    // Waits for the child to end, reaps it and returns its status. Later calls return
    // the same status.
    ExitStatus wait();

    // Waits at most `seconds`; returns whether the child has ended (it is then reaped).
    bool wait_for(double seconds);

    bool reaped() const;
    ProcessId pid() const { return pid_; }

  private:
    struct Native;  // what the system hands out for the child, per platform

    void reap_locked();

    ProcessId pid_ = -1;
    int out_fd_ = -1;                 // POSIX: reading end of the merged pipe
    std::unique_ptr<Native> native_;  // Windows: the process handle and the pipe's reader
    mutable std::mutex mutex_;
    bool reaped_ = false;
    bool terminate_asked_ = false;  // POSIX: what is left of the child's group goes at the reaping
    ExitStatus status_ = 0;
};

// POSIX: whether this program was started with `signal` ignored (nohup, a script's
// background job), as its children then are too. SIGCHLD never counts: it is put back to its
// default at start, since waiting for a child needs it.
bool signal_ignored_at_start(int signal);

struct CapturedRun {
    ExitStatus status = 0;
    std::string out;  // line ends turned into "\n"
    std::string err;  // line ends turned into "\n"
};

// Runs argv to its end with standard output and standard error captured apart (read
// together with poll, so a child that fills one pipe never blocks). Throws ProcessStartError;
// a child still running when `limit` has passed is killed, reaped, and ProcessTimeoutError
// thrown.
CapturedRun run_captured(const std::vector<std::string>& argv, RunLimit limit = std::nullopt);

// As run_captured, but standard output is kept byte for byte (an image written to a pipe);
// standard error is text as there. Once `stop` is requested, from any thread, the child is
// killed and reaped within a moment and nothing is returned.
std::optional<CapturedRun> run_captured_bytes(const std::vector<std::string>& argv, RunLimit limit,
                                              std::stop_token stop = {});

// Runs argv to its end with both outputs discarded. Throws as run_captured does.
ExitStatus run_discarding(const std::vector<std::string>& argv, RunLimit limit = std::nullopt);

// The user's words for a child that passed `limit`: "no answer within 10 s".
std::string no_answer_text(std::chrono::milliseconds limit);

}  // namespace tarvo
