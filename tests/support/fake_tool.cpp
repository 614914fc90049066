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
//                       the output, the tool kills itself with SIGKILL)
//   FAKE_PID_FILE       the tool's process number is appended to this file, one per line
//   FAKE_ARGS_FILE      every argument is appended to this file, one per line, then "--"
//   FAKE_PASSLOG        when set, "-passlogfile P" makes the files P-0.log and P-0.log.mbtree
//   FAKE_OUTPUT_BYTES   when set, the last argument (unless it begins with "-") is written as a
//   file of
//                       that many bytes
//   FAKE_SPAN_FILE      each run appends "start PID INPUT" when it starts and "end PID INPUT"
//                       when it ends by itself, INPUT being the argument after -i, or else
//                       the last argument
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string run_suffix(const std::vector<std::string>& args) {
    if (args.size() > 1 && args[1] == "-version") return "_VERSION";
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "-pass") return "_PASS" + args[i + 1];
    }
    for (const auto& a : args) {
        if (a == "format=duration") return "_FORMAT";
        if (a == "framecrc") return "_FRAMECRC";
    }
    const std::string& program = args.front();
    const std::size_t slash = program.rfind('/');
    if (program.substr(slash == std::string::npos ? 0 : slash + 1) == "ffprobe") return "_FFPROBE";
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
        if (const char* v = std::getenv(this_run.c_str())) return v;
    }
    if (matched) {
        for (const std::string& tail : {suffix + "_MATCH", std::string("_MATCH")}) {
            const std::string matching = std::string(name) + tail;
            if (const char* v = std::getenv(matching.c_str())) return v;
        }
    }
    const std::string specific = std::string(name) + suffix;
    if (const char* v = std::getenv(specific.c_str())) return v;
    return std::getenv(name);
}

// "_RUN<n>" for the n-th run recorded in `args_file`, counting this one.
std::string run_number_of(const char* args_file) {
    long runs = 1;
    if (FILE* f = std::fopen(args_file, "r")) {
        char line[4096];
        while (std::fgets(line, sizeof line, f)) {
            if (std::strcmp(line, "--\n") == 0) ++runs;
        }
        std::fclose(f);
    }
    return "_RUN" + std::to_string(runs);
}

void write_file_of_size(const std::string& path, long long bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    const std::string block(4096, 'x');
    for (long long left = bytes; left > 0;) {
        const std::size_t n = static_cast<std::size_t>(std::min<long long>(left, 4096));
        std::fwrite(block.data(), 1, n, f);
        left -= static_cast<long long>(n);
    }
    std::fclose(f);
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

void write_all(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// One line appended in one write, so that the lines of runs side by side never mix.
void append_span(const char* file, const char* what, const std::string& input) {
    if (!file) return;
    const int fd = ::open(file, O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (fd < 0) return;
    write_all(fd, std::string(what) + " " + std::to_string(::getpid()) + " " + input + "\n");
    ::close(fd);
}

void hang() {
    for (;;) ::pause();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    suffix = run_suffix(args);
    matched = args_match(args);

    if (const char* file = var("FAKE_ARGS_FILE")) {
        run_number_suffix = run_number_of(file);
        if (FILE* f = std::fopen(file, "a")) {
            for (const auto& a : args) std::fprintf(f, "%s\n", a.c_str());
            std::fprintf(f, "--\n");
            std::fclose(f);
        }
    }
    if (const char* file = var("FAKE_PID_FILE")) {
        if (FILE* f = std::fopen(file, "a")) {
            std::fprintf(f, "%ld\n", static_cast<long>(::getpid()));
            std::fclose(f);
        }
    }
    if (var("FAKE_PASSLOG")) {
        for (std::size_t i = 0; i + 1 < args.size(); ++i) {
            if (args[i] != "-passlogfile") continue;
            for (const char* ext : {"-0.log", "-0.log.mbtree"}) {
                if (FILE* f = std::fopen((args[i + 1] + ext).c_str(), "w")) std::fclose(f);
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

    if (mode == "ignore-term") ::signal(SIGTERM, SIG_IGN);

    if (mode == "stdin") {
        std::size_t total = 0;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) break;
            total += static_cast<std::size_t>(n);
        }
        write_all(STDOUT_FILENO, "stdin:" + std::to_string(total) + "\n" + out);
    } else if (mode == "pieces") {
        for (char c : out) {
            write_all(STDOUT_FILENO, std::string(1, c));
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
                write_all(STDOUT_FILENO, buffer);
                buffer.clear();
            }
        }
        write_all(STDOUT_FILENO, buffer);
    } else if (mode.rfind("slow:", 0) == 0) {
        char* rest = nullptr;
        const long count = std::strtol(mode.c_str() + 5, &rest, 10);
        const long ms = (rest && *rest == ':') ? std::strtol(rest + 1, nullptr, 10) : 10;
        for (long i = 0; i < count; ++i) {
            write_all(STDERR_FILENO, "frame=" + std::to_string(i) + " time=00:00:0" +
                                         std::to_string(i % 10) + ".00 speed=1.0x\r");
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        }
    } else {
        write_all(STDOUT_FILENO, out);
    }
    write_all(STDERR_FILENO, err);
    // An option last ("-version", or "-" for a pipe) names no file to write.
    if (const char* bytes = var("FAKE_OUTPUT_BYTES"); bytes && !args.back().starts_with("-")) {
        write_file_of_size(args.back(), std::atoll(bytes));
    }

    if (mode == "hang" || mode == "ignore-term") hang();
    if (mode == "sigkill") ::raise(SIGKILL);

    append_span(span_file, "end", input);
    const char* code = var("FAKE_EXIT");
    return code ? std::atoi(code) : 0;
}
