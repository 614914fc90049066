#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "core/file_replace.h"

namespace tarvo {

bool create_new_file(const std::filesystem::path& path, std::error_code& ec) {
    // 0666 under the user's umask: the finished file gets the permissions ffmpeg would give it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        ec.assign(errno, std::generic_category());
        return false;
    }
    ::close(fd);
    ec.clear();
    return true;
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

}  // namespace tarvo
