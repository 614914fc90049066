#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "core/file_hold.h"
#include "core/file_replace.h"
#include "core/number_text.h"

namespace tarvo {

void FileHold::release() noexcept {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

bool create_new_file(const std::filesystem::path& path, FileHold& hold, std::error_code& ec) {
    // 0666 under the user's umask: the finished file gets the permissions ffmpeg would give it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        ec.assign(errno, std::generic_category());
        return false;
    }
    // The lock belongs to this open file, not to the name: it goes with the program however
    // the program ends, and a file system without locks leaves the file unheld, which is
    // also what `remove_unless_held` finds there, so it then removes nothing.
    ::flock(fd, LOCK_EX | LOCK_NB);
    hold = FileHold(fd);
    ec.clear();
    return true;
}

bool remove_unless_held(const std::filesystem::path& path) {
    // Non-blocking, so that a named pipe of that name cannot stall the open. Open for writing
    // where allowed: an NFS client carries flock out as a POSIX lock, whose exclusive form
    // needs a descriptor open for writing.
    constexpr int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    int fd = ::open(path.c_str(), O_RDWR | flags);
    if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_RDONLY | flags);
    if (fd < 0) return false;
    bool removed = false;
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &named) == 0 &&
        named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
        removed = ::unlink(path.c_str()) == 0;
    }
    ::close(fd);
    return removed;
}

bool replace_file(const std::filesystem::path& from, const std::filesystem::path& to,
                  std::error_code& ec) {
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        ec.assign(errno, std::generic_category());
        return false;
    }
    ec.clear();
    return true;
}

bool place_file_anew(const std::filesystem::path& from, const std::filesystem::path& to,
                     std::error_code& ec) {
#ifdef __linux__
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        ec.clear();
        return true;
    }
    // Only a file system that cannot rename so (or an old kernel) goes on to the ways below.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        ec.assign(errno, std::generic_category());
        return false;
    }
#endif
    // A link is made only under a name that is free, in one step.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        ec.clear();
        return true;
    }
    if (errno == EEXIST) {
        ec = std::make_error_code(std::errc::file_exists);
        return false;
    }
    // Without links (FAT and the like): a look, then the rename; only a file made in between
    // is replaced.
    struct stat there {};
    if (::lstat(to.c_str(), &there) == 0) {
        ec = std::make_error_code(std::errc::file_exists);
        return false;
    }
    return replace_file(from, to, ec);
}

bool name_fits_folder(const std::filesystem::path& folder, const std::filesystem::path& name) {
    const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (longest >= 0 && name.native().size() > static_cast<std::size_t>(longest)) return false;
    // The whole path as it is handed to the system and to ffmpeg; the limit counts its NUL.
    const long longest_path = ::pathconf(folder.c_str(), _PC_PATH_MAX);
    return longest_path < 0 ||
           (folder / name).native().size() < static_cast<std::size_t>(longest_path);
}

bool names_a_device(const std::filesystem::path&) { return false; }

bool name_holds_refused_characters(const std::filesystem::path&) { return false; }

namespace {

std::filesystem::path folder_part(const std::filesystem::path& path) {
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

// A file system that folds letter case but numbers each spelling apart (exFAT and FAT through
// FUSE) finds "CLIP.WEBM" under "clip.webm" as another file. Two names of one folder that
// differ only by case, both found, are one file there unless each is an entry of its own.
bool one_file_under_folded_case(const std::filesystem::path& a, const std::filesystem::path& b) {
    namespace fs = std::filesystem;
    const std::string a_name = a.filename().native();
    const std::string b_name = b.filename().native();
    std::error_code ec;
    if (a_name == b_name || !equals_ignoring_case(a_name, b_name) || !fs::exists(a, ec) ||
        !fs::exists(b, ec)) {
        return false;
    }
    const bool same_folder = fs::equivalent(folder_part(a), folder_part(b), ec);
    if (ec || !same_folder) return false;
    bool a_listed = false;
    bool b_listed = false;
    fs::directory_iterator entries(folder_part(a), ec);
    for (; !ec && entries != fs::directory_iterator(); entries.increment(ec)) {
        const std::string name = entries->path().filename().native();
        a_listed = a_listed || name == a_name;
        b_listed = b_listed || name == b_name;
    }
    return !ec && !(a_listed && b_listed);
}

}  // namespace

bool same_file_on_disk(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ec;
    const bool same = std::filesystem::equivalent(a, b, ec);
    return (!ec && same) || one_file_under_folded_case(a, b);
}

}  // namespace tarvo
