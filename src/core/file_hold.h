#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>

namespace tarvo {

// An open file that marks the file as still being worked on: while it is held, another copy
// of the program (or this one) never takes the file for one left behind, see
// `remove_unless_held`.
class FileHold {
  public:
    FileHold() = default;
    // Takes over an open descriptor.
    explicit FileHold(int fd) : fd_(fd) {}
    ~FileHold();
    FileHold(FileHold&& other) noexcept;
    FileHold& operator=(FileHold&& other) noexcept;
    FileHold(const FileHold&) = delete;
    FileHold& operator=(const FileHold&) = delete;

    // On Windows a held file can be neither renamed nor removed, by anyone: let go first.
    void release() noexcept;

  private:
    int fd_ = -1;
};

// Creates `path` as a new empty file, failing (EEXIST and the like) when anything of that
// name is already there, so that no existing file is ever taken over. The new file stays held
// by `hold` where the file system allows it.
bool create_new_file(const std::filesystem::path& path, FileHold& hold, std::error_code& ec);

// Removes the regular file `path` unless a `FileHold` in some process holds it; false when it
// is held, is not a regular file or cannot be removed. Where the file system cannot tell a held
// file from one that is not, nothing is removed.
bool remove_unless_held(const std::filesystem::path& path);

// How long a file that is not held must have gone without a write before
// `remove_abandoned_files` takes it for left behind. It covers the moments in which a live file
// is not held: between its creation and its hold, and on Windows between letting go of it and
// its rename or removal, each just after a write.
inline constexpr std::chrono::minutes kAbandonedAfter{1};

// Removes from `folder` what work that ended without tidying up (a crash, a kill, a power cut)
// left there: the regular files whose name (UTF-8) `matches` that no one holds and that
// nothing has written to for `kAbandonedAfter`. Anything else stays; nothing fails.
void remove_abandoned_files(const std::filesystem::path& folder,
                            const std::function<bool(std::string_view name)>& matches);

}  // namespace tarvo
