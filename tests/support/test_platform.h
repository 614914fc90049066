#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/child_process.h"

// What the tests need of the system that differs between POSIX and Windows, one file per
// platform (test_platform_posix.cpp, test_platform_win.cpp).
namespace tarvo::test {

// The environment, in UTF-8 on every system (wide on Windows underneath, so that a child
// started with CreateProcessW sees the same).
std::optional<std::string> get_env(const std::string& name);
void set_env(const std::string& name, const std::string& value);
void unset_env(const std::string& name);

// ':' or ';', between the folders of PATH.
char path_list_separator();

// The variable that names the system's temporary folder: TMPDIR, or TMP on Windows.
const char* temp_dir_variable();

// The system's description of a program that is not there.
std::string not_found_description();

// Whether the system takes `name` as a file name (Windows refuses <>:"|?* in one).
bool can_name_a_file(const std::string& name);

// Makes `path` a named pipe; whether the system has them (Windows has none in its folders).
bool make_fifo(const std::filesystem::path& path);

// `name` as the system takes it for a file: on Windows each character it refuses in a name
// (<>:"|?*) becomes a look-alike it takes (";" for ":", "'" for a quote, and so on).
std::string file_name(std::string name);

// Whether names that differ only in letter case are the same file (Windows).
bool file_names_ignore_case();

// `path` with the system's own folder separator: '\\' on Windows.
std::string native_separators(std::string path);

// Puts `program` into `dir` under the tool name `name` ("ffmpeg"), the way the system finds
// it there by that name: a symbolic link on POSIX, a copy named "ffmpeg.exe" on Windows.
std::filesystem::path put_program(const std::filesystem::path& program,
                                  const std::filesystem::path& dir, const std::string& name);

// Where put_program puts the tool `name` in `dir`.
std::filesystem::path program_path(const std::filesystem::path& dir, const std::string& name);

long this_process_id();

// Whether a process of that number is still there, running or not yet reaped.
bool process_exists(ProcessId pid);

// Whether a process of that number still runs: there, and not ended waiting to be reaped.
bool process_running(ProcessId pid);

// This test program's own file.
std::filesystem::path this_program();

// Ends this process at once, as the system ends a program from outside or at a crash
// (SIGKILL; TerminateProcess on Windows), with nothing of it running on.
[[noreturn]] void end_from_outside();

// The exit status that a process ended by end_from_outside leaves to its parent.
ExitStatus ended_from_outside_status();

// The exit status of a child ended by terminate(hard).
ExitStatus terminated_status(bool hard);

// Whether starting a child takes long enough (most of a second under Wine) that one ended
// by a limit of a few tenths of a second may never have got as far as its first line.
bool child_starts_are_slow();

// How many children a test that wants `wanted` of them in a row starts: a start under Wine
// takes most of a second, so there a tenth of them.
int many_children(int wanted);

// Open file descriptors (POSIX) or handles (Windows) of this process.
int open_fd_count();

}  // namespace tarvo::test
