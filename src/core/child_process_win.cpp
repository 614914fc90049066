#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cwctype>
#include <string>
#include <string_view>
#include <vector>

#include "core/child_process.h"
#include "core/child_process_capture.h"
#include "core/line_splitter.h"
#include "core/number_text.h"
#include "core/platform.h"
#include "core/windows_command_line.h"
#include "core/windows_text.h"

namespace tarvo {
namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void throw_start_error(DWORD code, const std::string& program) {
    std::string message = system_message(code);
    // Some of the system's texts name the file as "%1" ("%1 is not a valid Win32 application").
    if (const std::size_t at = message.find("%1"); at != std::string::npos) {
        message.replace(at, 2, "'" + program + "'");
        throw ProcessStartError(message);
    }
    throw ProcessStartError(message + ": '" + program + "'");
}

// A handle that closes itself.
class Handle {
  public:
    Handle() = default;
    explicit Handle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    ~Handle() { reset(); }
    Handle(Handle&& other) noexcept : h_(other.release()) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            reset();
            h_ = other.release();
        }
        return *this;
    }
    HANDLE get() const { return h_; }
    HANDLE release() {
        HANDLE h = h_;
        h_ = nullptr;
        return h;
    }
    void reset() {
        if (h_) ::CloseHandle(h_);
        h_ = nullptr;
    }
    explicit operator bool() const { return h_ != nullptr; }

  private:
    HANDLE h_ = nullptr;
};

// The reading end of a pipe, read with overlapped I/O so that a read can wait with a time
// limit and two pipes can be waited for together. A read that did not finish in time stays
// under way into the reader's own buffer and is taken up by the next call.
class PipeReader {
  public:
    explicit PipeReader(Handle pipe)
        : pipe_(std::move(pipe)), event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        if (!event_) throw ProcessStartError(system_message(::GetLastError()));
    }
    ~PipeReader() {
        if (pending_) {
            ::CancelIoEx(pipe_.get(), &overlapped_);
            DWORD n = 0;
            ::GetOverlappedResult(pipe_.get(), &overlapped_, &n, TRUE);
        }
    }
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;

    bool ended() const { return ended_ && begin_ == end_; }
    HANDLE event() const { return event_.get(); }

    // Starts a read unless one is under way or data is waiting. Returns whether data (or
    // the end) is there without waiting.
    bool start() {
        if (begin_ != end_ || ended_) return true;
        if (pending_) return false;
        overlapped_ = OVERLAPPED{};
        overlapped_.hEvent = event_.get();
        ::ResetEvent(event_.get());
        DWORD n = 0;
        if (::ReadFile(pipe_.get(), buffer_.data(), static_cast<DWORD>(buffer_.size()), &n,
                       &overlapped_)) {
            // Done at once; the event is set as well, which does no harm.
            take(n);
            return true;
        }
        const DWORD err = ::GetLastError();
        if (err == ERROR_IO_PENDING) {
            pending_ = true;
            return false;
        }
        ended_ = true;  // ERROR_BROKEN_PIPE: the writer has closed; anything else ends it too
        return true;
    }

    // After the event was signalled: takes the finished read's result.
    void finish() {
        if (!pending_) return;
        DWORD n = 0;
        const BOOL ok = ::GetOverlappedResult(pipe_.get(), &overlapped_, &n, FALSE);
        if (!ok && ::GetLastError() == ERROR_IO_INCOMPLETE) return;
        pending_ = false;
        if (ok) {
            take(n);
        } else {
            ended_ = true;
        }
    }

    // Copies out what has been read; 0 once the pipe has ended.
    std::size_t give(char* out, std::size_t max) {
        const std::size_t n = std::min(max, end_ - begin_);
        std::copy_n(buffer_.data() + begin_, n, out);
        begin_ += n;
        return n;
    }

    // Reads up to `max` bytes, waiting at most `timeout_ms` (INFINITE for no limit).
    std::optional<std::size_t> read_for(char* out, std::size_t max, DWORD timeout_ms) {
        for (;;) {
            if (!start()) {
                const DWORD rc = ::WaitForSingleObject(event_.get(), timeout_ms);
                if (rc == WAIT_TIMEOUT) return std::nullopt;
                finish();
                if (pending_) continue;
            }
            if (begin_ != end_ || ended_) return give(out, max);
        }
    }

  private:
    void take(DWORD n) {
        begin_ = 0;
        end_ = n;
        // A zero-byte read is not the end of the pipe; the next start() reads again.
    }

    Handle pipe_;
    Handle event_;
    OVERLAPPED overlapped_{};
    std::vector<char> buffer_ = std::vector<char>(64 * 1024);
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool pending_ = false;
    bool ended_ = false;
};

struct Pipe {
    Handle read;   // ours, overlapped
    Handle write;  // the child's, plain
};

// Anonymous pipes cannot be read with overlapped I/O, so each pipe is a named pipe of its own
// with a name nobody else can guess, for one client only, which is the child's end.
Pipe make_pipe() {
    static std::atomic<unsigned> counter{0};
    const std::wstring name =
        L"\\\\.\\pipe\\tarvo-studio-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
        std::to_wstring(counter++) + L"-" + std::to_wstring(::GetTickCount64());
    Handle read(::CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 65536,
        65536, 0, nullptr));
    if (!read) throw ProcessStartError(system_message(::GetLastError()));
    Handle write(::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!write) throw ProcessStartError(system_message(::GetLastError()));
    return {std::move(read), std::move(write)};
}

Handle open_null(DWORD access) {
    Handle h(::CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h) throw ProcessStartError(system_message(::GetLastError()));
    return h;
}

bool ends_with_exe(std::wstring_view name) {
    if (name.size() < 4) return false;
    std::wstring tail(name.substr(name.size() - 4));
    for (auto& c : tail) c = static_cast<wchar_t>(::towlower(c));
    return tail == L".exe";
}

bool is_file(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool is_absolute_dir(std::wstring_view dir) {
    // "C:\..." or "\\server\share\...": a relative PATH entry would make the current folder
    // (the clip's folder, say) a place programs are taken from.
    return (dir.size() >= 3 && dir[1] == L':' && (dir[2] == L'\\' || dir[2] == L'/')) ||
           (dir.size() >= 2 && (dir[0] == L'\\' || dir[0] == L'/') &&
            (dir[1] == L'\\' || dir[1] == L'/'));
}

std::wstring environment_variable(const wchar_t* name) {
    std::wstring value(256, L'\0');
    for (;;) {
        const DWORD n =
            ::GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
        if (n == 0) return {};
        if (n < value.size()) {
            value.resize(n);
            return value;
        }
        value.resize(n);
    }
}

// The full name of the program to start. A name with a folder in it is taken as it is (with
// ".exe" added when that names nothing); a bare name is looked for only in the absolute
// folders on PATH, with ".exe" added unless it ends so already. CreateProcessW on its own
// would look in the program's own folder and the current folder first.
std::wstring resolve_program(const std::string& program) {
    if (program.empty()) throw_start_error(ERROR_FILE_NOT_FOUND, program);
    const std::wstring name = wide_of(program);
    const std::wstring file = ends_with_exe(name) ? name : name + L".exe";
    if (name.find_first_of(L"\\/:") != std::wstring::npos) {
        if (is_file(name)) return name;
        if (is_file(file)) return file;
        const DWORD attributes = ::GetFileAttributesW(name.c_str());
        throw_start_error(
            attributes != INVALID_FILE_ATTRIBUTES ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND,
            program);
    }
    const std::wstring path = environment_variable(L"PATH");
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(L';', start);
        if (end == std::wstring::npos) end = path.size();
        std::wstring dir = path.substr(start, end - start);
        start = end + 1;
        if (dir.size() >= 2 && dir.front() == L'"' && dir.back() == L'"') {
            dir = dir.substr(1, dir.size() - 2);
        }
        if (!is_absolute_dir(dir)) continue;
        if (dir.back() != L'\\' && dir.back() != L'/') dir += L'\\';
        const std::wstring candidate = dir + file;
        if (is_file(candidate)) return candidate;
    }
    throw_start_error(ERROR_FILE_NOT_FOUND, program);
}

// Attaches the pipe ends the child must hold, and no other handle of ours.
class InheritList {
  public:
    explicit InheritList(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_.resize(size);
        list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
        if (!::InitializeProcThreadAttributeList(list_, 1, 0, &size)) {
            list_ = nullptr;
            return;
        }
        if (!::UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                         handles_.data(), handles_.size() * sizeof(HANDLE), nullptr,
                                         nullptr)) {
            ::DeleteProcThreadAttributeList(list_);
            list_ = nullptr;
        }
    }
    ~InheritList() {
        if (list_) ::DeleteProcThreadAttributeList(list_);
    }
    InheritList(const InheritList&) = delete;
    InheritList& operator=(const InheritList&) = delete;
    LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

  private:
    std::vector<HANDLE> handles_;
    std::vector<char> storage_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// Where the child's three standard streams go.
struct Streams {
    HANDLE in;
    HANDLE out;
    HANDLE err;
};

struct Started {
    Handle process;
    DWORD pid;
};

// One job holds every child, and the system ends the job's processes when its last handle,
// the program's own, goes: an encoder never outlives a program that was ended from outside
// (Task Manager, a crash), as it could not outlive a closed window. Where no such job can be
// made, children simply run on their own, as before.
HANDLE children_job() {
    static const HANDLE job = [] {
        HANDLE made = ::CreateJobObjectW(nullptr, nullptr);
        if (!made) return HANDLE{};
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!::SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits,
                                       sizeof limits)) {
            ::CloseHandle(made);
            return HANDLE{};
        }
        return made;
    }();
    return job;
}

Started spawn(const std::vector<std::string>& argv, Streams streams) {
    if (argv.empty()) throw_start_error(ERROR_FILE_NOT_FOUND, "");
    const std::wstring application = resolve_program(argv.front());
    std::wstring command_line = wide_of(windows_command_line(argv));

    std::vector<HANDLE> inherited = {streams.in, streams.out};
    if (streams.err != streams.out) inherited.push_back(streams.err);

    // The child's ends are inheritable only while it is being started, and one child is
    // started at a time, so no child ever holds another child's pipe (which would keep that
    // pipe from ending), even where the system does not honour the handle list.
    static std::mutex starting;
    std::lock_guard lock(starting);
    for (HANDLE h : inherited) ::SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    InheritList list(inherited);

    STARTUPINFOEXW info{};
    info.StartupInfo.cb = sizeof info;
    info.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    info.StartupInfo.hStdInput = streams.in;
    info.StartupInfo.hStdOutput = streams.out;
    info.StartupInfo.hStdError = streams.err;
    const HANDLE job = children_job();
    // Started held, so that it is in the job before it can start anything of its own.
    DWORD flags = CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | (job ? CREATE_SUSPENDED : 0);
    if (list.get()) {
        info.lpAttributeList = list.get();
        flags |= EXTENDED_STARTUPINFO_PRESENT;
    }
    PROCESS_INFORMATION pi{};
    BOOL ok = FALSE;
    DWORD err = ERROR_SUCCESS;
    // Wine now and then fails a start under load with "Internal error", and the same start
    // goes through a moment later; no other failure is tried again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        ok = ::CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                              flags, nullptr, nullptr, &info.StartupInfo, &pi);
        err = ::GetLastError();
        if (ok || err != ERROR_INTERNAL_ERROR) break;
        ::Sleep(50);
    }
    for (HANDLE h : inherited) ::SetHandleInformation(h, HANDLE_FLAG_INHERIT, 0);
    if (!ok) throw_start_error(err, argv.front());
    // A program that already runs in a job that allows no other (before Windows 8) cannot
    // hand its children to one; they then run as children always have.
    if (job) {
        ::AssignProcessToJobObject(job, pi.hProcess);
        ::ResumeThread(pi.hThread);
    }
    ::CloseHandle(pi.hThread);
    return {Handle(pi.hProcess), pi.dwProcessId};
}

DWORD wait_ms_for(double seconds) {
    // NaN or a negative limit means no waiting; a limit beyond what the system's wait takes
    // is no limit.
    if (std::isnan(seconds) || seconds <= 0) return 0;
    const double ms = std::ceil(seconds * 1000.0);
    return ms >= static_cast<double>(INFINITE - 1) ? INFINITE : static_cast<DWORD>(ms);
}

ExitStatus exit_code_of(HANDLE process) {
    DWORD code = 0;
    if (!::GetExitCodeProcess(process, &code)) return -1;
    return static_cast<ExitStatus>(code);
}

}  // namespace

// The process handle stays open for the lifetime of the record, so the process number cannot
// be handed on while this record can still reach it.
struct ChildProcess::Native {
    Handle process;
    std::unique_ptr<PipeReader> out;
};

ChildProcess::ChildProcess(const std::vector<std::string>& argv, Output output)
    : native_(std::make_unique<Native>()) {
    Handle null_in = open_null(GENERIC_READ);
    if (output == Output::merged) {
        Pipe pipe = make_pipe();
        Started started = spawn(argv, {null_in.get(), pipe.write.get(), pipe.write.get()});
        native_->process = std::move(started.process);
        pid_ = started.pid;
        native_->out = std::make_unique<PipeReader>(std::move(pipe.read));
    } else {
        Handle null_out = open_null(GENERIC_WRITE);
        Started started = spawn(argv, {null_in.get(), null_out.get(), null_out.get()});
        native_->process = std::move(started.process);
        pid_ = started.pid;
    }
}

ChildProcess::~ChildProcess() {
    native_->out.reset();
    // A record dropped before its child ended must leave no running orphan behind.
    if (!reaped()) {
        terminate(true);
        wait();
    }
}

std::size_t ChildProcess::read_some(char* buffer, std::size_t max) {
    return read_some_for(buffer, max, -1).value_or(0);
}

std::optional<std::size_t> ChildProcess::read_some_for(char* buffer, std::size_t max,
                                                       int timeout_ms) {
    if (!native_->out) return 0;
    return native_->out->read_for(buffer, max,
                                  timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms));
}

bool ChildProcess::terminate(bool /*hard*/) {
    std::lock_guard lock(mutex_);
    if (reaped_) return false;
    return ::TerminateProcess(native_->process.get(), TERMINATED_EXIT_CODE) != 0;
}

void ChildProcess::reap_locked() {
    status_ = exit_code_of(native_->process.get());
    reaped_ = true;
}

ExitStatus ChildProcess::wait() {
    {
        std::lock_guard lock(mutex_);
        if (reaped_) return status_;
    }
    ::WaitForSingleObject(native_->process.get(), INFINITE);
    std::lock_guard lock(mutex_);
    if (!reaped_) reap_locked();
    return status_;
}

bool ChildProcess::wait_for(double seconds) {
    {
        std::lock_guard lock(mutex_);
        if (reaped_) return true;
    }
    if (::WaitForSingleObject(native_->process.get(), wait_ms_for(seconds)) != WAIT_OBJECT_0) {
        return false;
    }
    std::lock_guard lock(mutex_);
    if (!reaped_) reap_locked();
    return true;
}

bool ChildProcess::reaped() const {
    std::lock_guard lock(mutex_);
    return reaped_;
}

namespace {

// How often a captured run looks whether it has been called off.
constexpr DWORD stop_look_ms = 20;

}  // namespace

std::optional<CapturedRun> capture_output(const std::vector<std::string>& argv, RunLimit limit,
                                          const std::stop_token& stop) {
    Handle null_in = open_null(GENERIC_READ);
    Pipe out = make_pipe();
    Pipe err = make_pipe();
    Started child = spawn(argv, {null_in.get(), out.write.get(), err.write.get()});
    out.write.reset();
    err.write.reset();
    PipeReader readers[2] = {PipeReader(std::move(out.read)), PipeReader(std::move(err.read))};

    const bool limited = limit.has_value();
    // Ten years stands for "no limit" where a larger one would overflow the clock.
    const std::chrono::milliseconds allowed = std::min<std::chrono::milliseconds>(
        limit.value_or(std::chrono::milliseconds(0)), std::chrono::hours(24 * 365 * 10));
    const Clock::time_point deadline = Clock::now() + allowed;
    const bool stoppable = stop.stop_possible();
    // How long the next wait may take: up to the limit, and short enough to see a stop.
    const auto wait_ms = [&]() -> DWORD {
        DWORD ms = stoppable ? stop_look_ms : INFINITE;
        if (limited) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            const DWORD left_ms =
                left.count() <= 0
                    ? 0
                    : static_cast<DWORD>(std::min<std::int64_t>(left.count(), INFINITE - 1));
            ms = std::min(ms, left_ms);
        }
        return ms;
    };
    const auto end_child = [&] {
        ::TerminateProcess(child.process.get(), TERMINATED_EXIT_CODE);
        ::WaitForSingleObject(child.process.get(), INFINITE);
    };
    const auto past_limit = [&] { return limited && Clock::now() >= deadline; };

    std::string texts[2];
    char buffer[65536];
    for (;;) {
        if (stop.stop_requested()) {
            end_child();
            return std::nullopt;
        }
        HANDLE waiting[2];
        int waiting_for[2];
        DWORD count = 0;
        for (int i = 0; i < 2; ++i) {
            PipeReader& reader = readers[i];
            while (!reader.ended() && reader.start()) {
                texts[i].append(buffer, reader.give(buffer, sizeof buffer));
            }
            if (reader.ended()) continue;
            waiting[count] = reader.event();
            waiting_for[count++] = i;
        }
        if (count == 0) break;
        if (past_limit()) {
            // A named pipe or a stalled network share can keep a reader waiting for ever.
            end_child();
            throw ProcessTimeoutError(no_answer_text(allowed));
        }
        const DWORD rc = ::WaitForMultipleObjects(count, waiting, FALSE, wait_ms());
        if (rc == WAIT_TIMEOUT) continue;
        if (rc >= WAIT_OBJECT_0 + count) break;
        readers[waiting_for[rc - WAIT_OBJECT_0]].finish();
    }
    // Both outputs closed, but the child may still be stuck on its way out.
    while (::WaitForSingleObject(child.process.get(), wait_ms()) != WAIT_OBJECT_0) {
        if (stop.stop_requested()) {
            end_child();
            return std::nullopt;
        }
        if (past_limit()) {
            end_child();
            throw ProcessTimeoutError(no_answer_text(allowed));
        }
    }
    return CapturedRun{exit_code_of(child.process.get()), std::move(texts[0]), std::move(texts[1])};
}

}  // namespace tarvo
