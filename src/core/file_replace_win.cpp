#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/file_hold.h"
#include "core/file_replace.h"

namespace tarvo {

void FileHold::release() noexcept {
    if (fd_ >= 0) ::_close(std::exchange(fd_, -1));
}

bool create_new_file(const std::filesystem::path& path, FileHold& hold, std::error_code& ec) {
    // The C runtime shares the file for reading and writing but not for deletion: ffmpeg can
    // write into it and read it back, while nobody can remove it as long as it is open. Not
    // inherited, so that no child keeps it held after the program.
    const int fd = ::_wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                            _S_IREAD | _S_IWRITE);
    if (fd < 0) {
        ec.assign(errno, std::generic_category());
        return false;
    }
    hold = FileHold(fd);
    ec.clear();
    return true;
}

bool remove_unless_held(const std::filesystem::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        return false;
    }
    // Fails with a sharing violation while any process holds the file open without sharing
    // its deletion, as `create_new_file` and ffmpeg both do.
    return ::DeleteFileW(path.c_str()) != 0;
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

bool place_file_anew(const std::filesystem::path& from, const std::filesystem::path& to,
                     std::error_code& ec) {
    // Without MOVEFILE_REPLACE_EXISTING the move fails on a name that is taken.
    if (!::MoveFileExW(from.c_str(), to.c_str(), 0)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
            ec = std::make_error_code(std::errc::file_exists);
        } else {
            ec.assign(static_cast<int>(error), std::system_category());
        }
        return false;
    }
    ec.clear();
    return true;
}

bool name_fits_folder(const std::filesystem::path& folder, const std::filesystem::path& name) {
    DWORD longest = 0;
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
    // Without a manifest that says otherwise, the system's file calls refuse a whole path of
    // MAX_PATH characters or more, the partial file's short name included or not.
    if (!ec && (absolute / name).native().size() >= MAX_PATH) return false;
    const std::filesystem::path root = absolute.root_path();
    if (ec || !::GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, &longest, nullptr,
                                       nullptr, 0)) {
        return true;
    }
    return name.native().size() <= longest;
}

bool names_a_device(const std::filesystem::path& name) {
    // The part before the first dot, without trailing blanks, as Windows reads it.
    std::wstring base = name.native();
    base = base.substr(0, base.find(L'.'));
    while (!base.empty() && base.back() == L' ') base.pop_back();
    for (wchar_t& c : base) {
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    }
    if (base == L"CON" || base == L"PRN" || base == L"AUX" || base == L"NUL" || base == L"CONIN$" ||
        base == L"CONOUT$") {
        return true;
    }
    const bool numbered =
        base.size() == 4 && (base.starts_with(L"COM") || base.starts_with(L"LPT"));
    const wchar_t digit = numbered ? base[3] : L'\0';
    return (digit >= L'1' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' ||
           digit == L'\u00B3';
}

bool name_holds_refused_characters(const std::filesystem::path& name) {
    for (const wchar_t c : name.native()) {
        if (c < L' ' || std::wstring_view(L"<>:\"|?*").find(c) != std::wstring_view::npos) {
            return true;
        }
    }
    return false;
}

namespace {

// The volume and the file's number on it. GCC 12's std::filesystem::equivalent compares the
// C runtime's st_dev first, which is the drive letter of the spelling (or the current drive),
// not the volume, so one file under two spellings counted as two.
std::optional<std::pair<DWORD, ULONGLONG>> file_identity(const std::filesystem::path& path) {
    const HANDLE file =
        ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const BOOL read = ::GetFileInformationByHandle(file, &info);
    ::CloseHandle(file);
    if (!read) return std::nullopt;
    return std::pair{info.dwVolumeSerialNumber,
                     (static_cast<ULONGLONG>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace

bool same_file_on_disk(const std::filesystem::path& a, const std::filesystem::path& b) {
    const auto first = file_identity(a);
    const auto second = file_identity(b);
    return first && second && *first == *second;
}

}  // namespace tarvo
