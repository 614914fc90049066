/*
 * Answers the tests' questions about the system through the wide Win32 calls, turning UTF-8 into
 * wide text on the way in and back on the way out. Tools are copied under an ".exe" name, and
 * names with refused characters are rewritten.
 */
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "core/path_text.h"
#include "core/windows_text.h"
#include "test_platform.h"

namespace tarvo::test {

std::optional<std::string> get_env(const std::string& name) {
    const std::wstring wide = wide_of(name);
    ::SetLastError(ERROR_SUCCESS);
    // Without a buffer the call returns the size needed, the closing null included.
    const DWORD n = ::GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
    // Zero alone does not tell why, so the last error, cleared before the call, decides.
    if (n == 0) {
        // Set but empty, or not set at all.
        if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        return std::string();
    }
    std::wstring value(n, L'\0');
    const DWORD got = ::GetEnvironmentVariableW(wide.c_str(), value.data(), n);
    // This time the count leaves the null out: for "abc" n is 4 and got is 3. Without the resize
    // the null would stay in the string.
    value.resize(got);
    return utf8_of_wide(value);
}

// Both the C runtime's copy (getenv) and the system's environment, which is what a child
// gets. The system's comes last: the C runtime takes an empty value for "remove it".
void set_env(const std::string& name, const std::string& value) {
    ::_wputenv_s(wide_of(name).c_str(), wide_of(value).c_str());
    ::SetEnvironmentVariableW(wide_of(name).c_str(), wide_of(value).c_str());
}

void unset_env(const std::string& name) {
    ::SetEnvironmentVariableW(wide_of(name).c_str(), nullptr);
    ::_wputenv_s(wide_of(name).c_str(), L"");
}

char path_list_separator() { return ';'; }

bool file_names_ignore_case() { return true; }

std::string file_name(std::string name) {
    // No replacement is itself a refused character, so the inner loop cannot change one twice. '|'
    // and '?' both become '!', so "a|b" and "a?b" end up as the same name.
    static constexpr std::pair<char, char> look_alikes[] = {
        {':', ';'}, {'"', '\''}, {'<', '('}, {'>', ')'}, {'|', '!'}, {'?', '!'}, {'*', '+'}};
    for (char& c : name) {
        for (const auto& [refused, taken] : look_alikes) {
            if (c == refused) c = taken;
        }
    }
    return name;
}

bool make_fifo(const std::filesystem::path&) { return false; }

std::string native_separators(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

const char* temp_dir_variable() { return "TMP"; }

std::string not_found_description() { return system_message(ERROR_FILE_NOT_FOUND); }

bool can_name_a_file(const std::string& name) {
    return name.find_first_of("<>:\"/\\|?*") == std::string::npos;
}

std::filesystem::path program_path(const std::filesystem::path& dir, const std::string& name) {
    return dir / path_from_utf8(name + ".exe");
}

std::filesystem::path put_program(const std::filesystem::path& program,
                                  const std::filesystem::path& dir, const std::string& name) {
    const std::filesystem::path target = program_path(dir, name);
    // Throws if the target already exists.
    std::filesystem::copy_file(program, target);
    return target;
}

long this_process_id() { return static_cast<long>(::GetCurrentProcessId()); }

bool process_exists(ProcessId pid) {
    HANDLE h = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (!h) return false;
    // A process can still be opened after its end while someone holds a handle to it. Its handle
    // is signalled from then on, so only a timeout of this zero wait means that it runs.
    const bool running = ::WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
    ::CloseHandle(h);
    return running;
}

bool process_running(ProcessId pid) { return process_exists(pid); }

std::filesystem::path this_program() {
    // Room for the longest path Windows allows, with its null; the resize then cuts it to the
    // length returned.
    std::wstring name(32768, L'\0');
    name.resize(::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size())));
    return name;
}

// The exit code 7 must stay the same as in ended_from_outside_status.
void end_from_outside() {
    ::TerminateProcess(::GetCurrentProcess(), 7);
    std::abort();
}

ExitStatus ended_from_outside_status() { return 7; }

// Hard or not, the status expected is the same here.
ExitStatus terminated_status(bool) { return TERMINATED_EXIT_CODE; }

bool child_starts_are_slow() { return true; }

// 50 becomes 5, and 5 becomes 1 rather than 0, so a test still starts a child.
int many_children(int wanted) { return std::max(1, wanted / 10); }

int open_fd_count() {
    DWORD count = 0;
    ::GetProcessHandleCount(::GetCurrentProcess(), &count);
    return static_cast<int>(count);
}

}  // namespace tarvo::test
