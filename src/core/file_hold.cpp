/*
 * Moves the duty of closing a descriptor between `FileHold` objects, -1 meaning that nothing is
 * held, and sweeps a folder for leftovers. The sweep narrows entries by name, type and age before
 * `remove_unless_held` decides.
 */
#include <utility>

#include "core/file_hold.h"
#include "core/path_text.h"

namespace tarvo {

FileHold::~FileHold() { release(); }

FileHold::FileHold(FileHold&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileHold& FileHold::operator=(FileHold&& other) noexcept {
    if (this != &other) {
        // The descriptor held so far must be closed first, or overwriting it would leak it.
        release();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

void remove_abandoned_files(const std::filesystem::path& folder,
                            const std::function<bool(std::string_view name)>& matches) {
    namespace fs = std::filesystem;
    const fs::file_time_type written_before = fs::file_time_type::clock::now() - kAbandonedAfter;
    std::error_code ec;
    fs::directory_iterator entries(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && entries != fs::directory_iterator(); entries.increment(ec)) {
        const fs::path& path = entries->path();
        if (!matches(utf8_of(path.filename()))) continue;
        // Separate from `ec`, which ends the loop: an entry that vanishes during the scan is
        // merely skipped.
        std::error_code entry_ec;
        if (!fs::is_regular_file(fs::symlink_status(path, entry_ec))) continue;
        const fs::file_time_type written = fs::last_write_time(path, entry_ec);
        if (entry_ec || written >= written_before) continue;
        remove_unless_held(path);
    }
}

}  // namespace tarvo
