/*
 * Answers the tests' questions about the system with POSIX calls, and reads Linux's /proc for what
 * those calls do not tell: a process's state, this program's own file and its open descriptors.
 * Several answers are constants or the argument handed back, because names and separators need no
 * change here.
 */
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "test_platform.h"

namespace tarvo::test {

std::optional<std::string> get_env(const std::string& name) {
    if (const char* v = std::getenv(name.c_str())) return std::string(v);
    return std::nullopt;
}

void set_env(const std::string& name, const std::string& value) {
    ::setenv(name.c_str(), value.c_str(), 1);
}

void unset_env(const std::string& name) { ::unsetenv(name.c_str()); }

char path_list_separator() { return ':'; }

const char* temp_dir_variable() { return "TMPDIR"; }

std::string not_found_description() { return "No such file or directory"; }

bool can_name_a_file(const std::string& name) { return name.find('/') == std::string::npos; }

bool file_names_ignore_case() { return false; }

std::string file_name(std::string name) { return name; }

bool make_fifo(const std::filesystem::path& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

std::string native_separators(std::string path) { return path; }

std::filesystem::path program_path(const std::filesystem::path& dir, const std::string& name) {
    return dir / name;
}

std::filesystem::path put_program(const std::filesystem::path& program,
                                  const std::filesystem::path& dir, const std::string& name) {
    // Throws if the name is already taken in `dir`. The link keeps its target as given, so a
    // relative `program` would be looked up from `dir`.
    std::filesystem::create_symlink(program, program_path(dir, name));
    return program_path(dir, name);
}

long this_process_id() { return static_cast<long>(::getpid()); }

bool process_exists(ProcessId pid) {
    // Signal 0 sends nothing and only checks the number. A refusal such as EPERM still means that
    // the process is there.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

bool process_running(ProcessId pid) {
    if (!process_exists(pid)) return false;
    // "pid (name) S ...": the state follows the last ')', since the name may hold one.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string line(std::istreambuf_iterator<char>(stat), {});
    const std::size_t close = line.rfind(')');
    // For "42 (a) b) Z 1" the two characters after the last ')' are " Z": ended, not yet reaped.
    // With no ')' to find, the answer of process_exists stands.
    return close == std::string::npos || line.substr(close + 1, 2) != " Z";
}

std::filesystem::path this_program() { return std::filesystem::read_symlink("/proc/self/exe"); }

void end_from_outside() {
    ::raise(SIGKILL);
    // raise is declared to return, but a [[noreturn]] function must not.
    std::abort();
}

// A death by signal is the negated signal number, so SIGKILL (9) gives -9.
ExitStatus ended_from_outside_status() { return -SIGKILL; }

ExitStatus terminated_status(bool hard) { return hard ? -SIGKILL : -SIGTERM; }

bool child_starts_are_slow() { return false; }

int many_children(int wanted) { return wanted; }

int open_fd_count() {
    int count = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (const dirent* e = ::readdir(d)) {
            if (e->d_name[0] != '.') ++count;
        }
        ::closedir(d);
    }
    return count - 1;  // the listing's own descriptor
}

}  // namespace tarvo::test
