// Stand-in for ffmpeg and ffprobe in tests: the test links it into a folder under the
// tool's name, puts that folder first on PATH and picks the behaviour through the
// environment. Every variable may carry a suffix that applies to one kind of run only:
// _PASS1 / _PASS2 (argv holds "-pass N"), _FORMAT (argv holds "format=duration"),
// _FRAMECRC (argv holds "framecrc", the packet listing of an output), _VERSION (argv[1] is
// "-version"), and last _FFPROBE (run under the name ffprobe, for any other call); the
// suffixed variable wins over the plain one. When FAKE_MATCH is set and some argument contains
// its text, the run also takes the variables with _MATCH after the kind's suffix
// (FAKE_EXIT_PASS1_MATCH) or alone (FAKE_EXIT_MATCH), in that order, before the others. When
// FAKE_ARGS_FILE is set, the suffix _RUN<n> (n counts the runs recorded in that file, from 1)
// wins over all.
//
//   FAKE_OUT, FAKE_ERR  text for standard output / standard error; \n \r \t \\ \xHH escapes
//   FAKE_EXIT           exit code (default 0)
//   FAKE_MODE           "" | pieces (FAKE_OUT byte by byte, 2 ms apart) | hang (after the
//                       output, wait to be signalled) | ignore-term (as hang, SIGTERM ignored)
//                       | lines:N (N short numbered lines on stdout, as fast as possible)
//                       | slow:N:MS (N progress lines ending in \r, MS milliseconds apart)
//                       | stdin (read standard input to its end, then print "stdin:N\n"
//                       with N the number of bytes read, before FAKE_OUT) | sigkill (after
//                       the output, the tool kills itself with SIGKILL) | endless (SIGTERM
//                       ignored; after the output, "x" without a line end on stdout until it
//                       is killed)
//   FAKE_PID_FILE       the tool's process number is appended to this file, one per line
//   FAKE_ARGS_FILE      every argument is appended to this file, one per line, then "--"
//   FAKE_PASSLOG        when set, "-passlogfile P" makes the files P-0.log and P-0.log.mbtree
//   FAKE_OUTPUT_BYTES   when set, the last argument (unless it begins with "-") is written as a
//   file of
//                       that many bytes
//   FAKE_SPAN_FILE      each run appends "start PID INPUT" when it starts and "end PID INPUT"
//                       when it ends by itself, INPUT being the argument after -i, or else
//                       the last argument
//   FAKE_ERR_LINES      N: N numbered lines on standard error after FAKE_ERR (for outputs
//                       larger than one environment variable may hold on Windows)
//   FAKE_SPLIT_FILE     Windows: the arguments as CommandLineToArgvW splits the command line,
//                       recorded as FAKE_ARGS_FILE records the C runtime's split
//
// Arguments and variables are UTF-8 here on every system; on Windows the program takes its
// arguments and variables wide and turns them into UTF-8, so a test sees exactly what a
// Windows program gets.
#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

#ifdef _WIN32
std::string utf8_of_wide(const wchar_t* wide) {
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(n > 0 ? n - 1 : 0), '\0');
    if (n > 1) ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), n, nullptr, nullptr);
    return text;
}

std::wstring wide_of(const std::string& text) {
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n > 0 ? n - 1 : 0), L'\0');
    if (n > 1) ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), n);
    return wide;
}

// Environment values live as long as the program. Read from the system's environment, which
// tells a variable set to "" from one not set.
const char* env(const std::string& name) {
    static std::vector<std::unique_ptr<std::string>> kept;
    const std::wstring wide = wide_of(name);
    ::SetLastError(ERROR_SUCCESS);
    const DWORD n = ::GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
    if (n == 0 && ::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return nullptr;
    std::wstring value(n, L'\0');
    if (n > 0) value.resize(::GetEnvironmentVariableW(wide.c_str(), value.data(), n));
    kept.push_back(std::make_unique<std::string>(utf8_of_wide(value.c_str())));
    return kept.back()->c_str();
}

std::filesystem::path path_of(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

void write_all(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const int n = ::_write(fd, data.data() + done, static_cast<unsigned>(data.size() - done));
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

long long read_some(char* buffer, std::size_t max) {
    return ::_read(0, buffer, static_cast<unsigned>(max));
}

void ignore_term() {}  // a process on Windows cannot be asked to end, only ended

long process_id() { return static_cast<long>(::GetCurrentProcessId()); }

void append_line(const char* file, const std::string& line) {
    HANDLE h =
        ::CreateFileW(wide_of(file).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    ::WriteFile(h, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    ::CloseHandle(h);
}

// As a process is killed on Windows: ended outright, by the system, with no clean-up of its own.
[[noreturn]] void kill_self() {
    ::TerminateProcess(::GetCurrentProcess(), 1);
    for (;;) ::Sleep(1000);
}

[[noreturn]] void hang() {
    for (;;) ::Sleep(1000);
}

constexpr int out_fd = 1;
constexpr int err_fd = 2;
#else
const char* env(const std::string& name) { return std::getenv(name.c_str()); }

std::filesystem::path path_of(const std::string& text) { return text; }

void write_all(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

long long read_some(char* buffer, std::size_t max) { return ::read(STDIN_FILENO, buffer, max); }

void ignore_term() { ::signal(SIGTERM, SIG_IGN); }

long process_id() { return static_cast<long>(::getpid()); }

void append_line(const char* file, const std::string& line) {
    const int fd = ::open(file, O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (fd < 0) return;
    write_all(fd, line);
    ::close(fd);
}

[[noreturn]] void kill_self() {
    ::raise(SIGKILL);
    for (;;) ::pause();
}

[[noreturn]] void hang() {
    for (;;) ::pause();
}

constexpr int out_fd = STDOUT_FILENO;
constexpr int err_fd = STDERR_FILENO;
#endif

// The program's own name without its folder or ".exe".
std::string program_name(const std::string& program) {
    const std::size_t slash = program.find_last_of("/\\");
    std::string name = program.substr(slash == std::string::npos ? 0 : slash + 1);
    if (name.size() > 4) {
        std::string tail = name.substr(name.size() - 4);
        for (auto& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (tail == ".exe") name.resize(name.size() - 4);
    }
    return name;
}

void record_arguments(const std::string& file, const std::vector<std::string>& args) {
    std::ofstream out(path_of(file), std::ios::app | std::ios::binary);
    for (const auto& a : args) out << a << "\n";
    out << "--\n";
}

std::string run_suffix(const std::vector<std::string>& args) {
    if (args.size() > 1 && args[1] == "-version") return "_VERSION";
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "-pass") return "_PASS" + args[i + 1];
    }
    for (const auto& a : args) {
        if (a == "format=duration") return "_FORMAT";
        if (a == "framecrc") return "_FRAMECRC";
    }
    if (program_name(args.front()) == "ffprobe") return "_FFPROBE";
    return "";
}

bool args_match(const std::vector<std::string>& args) {
    const char* match = std::getenv("FAKE_MATCH");
    if (!match || !*match) return false;
    return std::any_of(args.begin() + 1, args.end(),
                       [&](const std::string& a) { return a.find(match) != std::string::npos; });
}

std::string suffix;
std::string run_number_suffix;
bool matched = false;

const char* var(const char* name) {
    if (!run_number_suffix.empty()) {
        const std::string this_run = std::string(name) + run_number_suffix;
        if (const char* v = env(this_run)) return v;
    }
    if (matched) {
        for (const std::string& tail : {suffix + "_MATCH", std::string("_MATCH")}) {
            const std::string matching = std::string(name) + tail;
            if (const char* v = std::getenv(matching.c_str())) return v;
        }
    }
    const std::string specific = std::string(name) + suffix;
    if (const char* v = env(specific)) return v;
    return env(name);
}

// "_RUN<n>" for the n-th run recorded in `args_file`, counting this one.
std::string run_number_of(const char* args_file) {
    long runs = 1;
    std::ifstream in(path_of(args_file), std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (line == "--") ++runs;
    }
    return "_RUN" + std::to_string(runs);
}

void write_file_of_size(const std::string& path, long long bytes) {
    std::ofstream out(path_of(path), std::ios::binary | std::ios::trunc);
    if (!out) return;
    const std::string block(4096, 'x');
    for (long long left = bytes; left > 0;) {
        const std::size_t n = static_cast<std::size_t>(std::min<long long>(left, 4096));
        out.write(block.data(), static_cast<std::streamsize>(n));
        left -= static_cast<long long>(n);
    }
}

std::string unescape(const char* text) {
    std::string out;
    if (!text) return out;
    for (const char* p = text; *p; ++p) {
        if (*p != '\\' || !p[1]) {
            out += *p;
            continue;
        }
        ++p;
        switch (*p) {
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'x':
                if (p[1] && p[2]) {
                    const char hex[3] = {p[1], p[2], 0};
                    out += static_cast<char>(std::strtol(hex, nullptr, 16));
                    p += 2;
                }
                break;
            default:
                out += *p;
                break;
        }
    }
    return out;
}

// One line appended in one write, so that the lines of runs side by side never mix.
void append_span(const char* file, const char* what, const std::string& input) {
    if (!file) return;
    append_line(file, std::string(what) + " " + std::to_string(process_id()) + " " + input + "\n");
}

int run(const std::vector<std::string>& args) {
    suffix = run_suffix(args);
    matched = args_match(args);

    if (const char* file = var("FAKE_PID_FILE")) {
        std::ofstream(path_of(file), std::ios::app) << process_id() << "\n";
    }
    if (const char* file = var("FAKE_ARGS_FILE")) {
        run_number_suffix = run_number_of(file);
        record_arguments(file, args);
    }
#ifdef _WIN32
    if (const char* file = var("FAKE_SPLIT_FILE")) {
        int count = 0;
        wchar_t** split = ::CommandLineToArgvW(::GetCommandLineW(), &count);
        std::vector<std::string> shell_args;
        for (int i = 0; split && i < count; ++i) shell_args.push_back(utf8_of_wide(split[i]));
        ::LocalFree(split);
        record_arguments(file, shell_args);
    }
#endif
    if (var("FAKE_PASSLOG")) {
        for (std::size_t i = 0; i + 1 < args.size(); ++i) {
            if (args[i] != "-passlogfile") continue;
            for (const char* ext : {"-0.log", "-0.log.mbtree"}) {
                std::ofstream(path_of(args[i + 1] + ext));
            }
        }
    }

    std::string input = args.back();
    for (std::size_t i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "-i") input = args[i + 1];
    }
    const char* span_file = var("FAKE_SPAN_FILE");
    append_span(span_file, "start", input);

    const std::string mode = var("FAKE_MODE") ? var("FAKE_MODE") : "";
    const std::string out = unescape(var("FAKE_OUT"));
    const std::string err = unescape(var("FAKE_ERR"));

    if (mode == "ignore-term" || mode == "endless") ignore_term();

    if (mode == "stdin") {
        std::size_t total = 0;
        char buffer[4096];
        for (;;) {
            const long long n = read_some(buffer, sizeof buffer);
            if (n <= 0) break;
            total += static_cast<std::size_t>(n);
        }
        write_all(out_fd, "stdin:" + std::to_string(total) + "\n" + out);
    } else if (mode == "pieces") {
        for (char c : out) {
            write_all(out_fd, std::string(1, c));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    } else if (mode.rfind("lines:", 0) == 0) {
        const long count = std::strtol(mode.c_str() + 6, nullptr, 10);
        std::string buffer;
        char line[32];
        for (long i = 0; i < count; ++i) {
            const int n = std::snprintf(line, sizeof line, "line %ld\n", i);
            buffer.append(line, static_cast<std::size_t>(n));
            if (buffer.size() > 60000) {
                write_all(out_fd, buffer);
                buffer.clear();
            }
        }
        write_all(out_fd, buffer);
    } else if (mode.rfind("slow:", 0) == 0) {
        char* rest = nullptr;
        const long count = std::strtol(mode.c_str() + 5, &rest, 10);
        const long ms = (rest && *rest == ':') ? std::strtol(rest + 1, nullptr, 10) : 10;
        for (long i = 0; i < count; ++i) {
            write_all(err_fd, "frame=" + std::to_string(i) + " time=00:00:0" +
                                  std::to_string(i % 10) + ".00 speed=1.0x\r");
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        }
    } else {
        write_all(out_fd, out);
    }
    write_all(err_fd, err);
    if (const char* lines = var("FAKE_ERR_LINES")) {
        std::string text;
        for (long i = 0, n = std::strtol(lines, nullptr, 10); i < n; ++i) {
            text += "err " + std::to_string(i) + "\n";
        }
        write_all(err_fd, text);
    }
    // An option last ("-version", or "-" for a pipe) names no file to write.
    if (const char* bytes = var("FAKE_OUTPUT_BYTES"); bytes && !args.back().starts_with("-")) {
        write_file_of_size(args.back(), std::atoll(bytes));
    }

    if (mode == "endless") {
        const std::string run_on(65536, 'x');
        for (;;) write_all(out_fd, run_on);
    }
    if (mode == "hang" || mode == "ignore-term") hang();
    if (mode == "sigkill") kill_self();

    append_span(span_file, "end", input);
    const char* code = var("FAKE_EXIT");
    return code ? std::atoi(code) : 0;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    // Bytes out exactly as written: no "\r" put before each "\n".
    for (const int fd : {0, 1, 2}) ::_setmode(fd, _O_BINARY);
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.push_back(utf8_of_wide(argv[i]));
    return run(args);
}
#else
int main(int argc, char** argv) { return run(std::vector<std::string>(argv, argv + argc)); }
#endif
