#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>

#include "core/file_replace.h"

namespace tarvo {

bool create_new_file(const std::filesystem::path& path, std::error_code& ec) {
    const int fd =
        ::_wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0) {
        ec.assign(errno, std::generic_category());
        return false;
    }
    ::_close(fd);
    ec.clear();
    return true;
}

bool replace_file(const std::filesystem::path& from, const std::filesystem::path& to,
                  std::error_code& ec) {
    if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        ec.assign(static_cast<int>(::GetLastError()), std::system_category());
        return false;
    }
    ec.clear();
    return true;
}

}  // namespace tarvo
