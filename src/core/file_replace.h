#pragma once

#include <filesystem>
#include <system_error>

namespace tarvo {

// Puts `from` in the place of `to` in one step, replacing a file already there; both lie in
// the same folder, so nobody ever sees a half-written `to`.
bool replace_file(const std::filesystem::path& from, const std::filesystem::path& to,
                  std::error_code& ec);

// Moves `from` to `to` only while nothing has that name: when something does, both stay as
// they were and `ec` is std::errc::file_exists. Both lie in the same folder.
bool place_file_anew(const std::filesystem::path& from, const std::filesystem::path& to,
                     std::error_code& ec);

// Whether the file system of `folder` can hold a file called `name` by the lengths of its
// name and of the whole path (on Windows under MAX_PATH); true when the system does not say.
bool name_fits_folder(const std::filesystem::path& folder, const std::filesystem::path& name);

// Whether the system takes `name` for a device rather than a file (on Windows CON, NUL,
// COM1 and the like, whatever follows their first dot); never on POSIX.
bool names_a_device(const std::filesystem::path& name);

// Whether the file name `name` holds a character the system never takes in one (on Windows
// < > : " | ? * and the control characters; a ":" would name a stream of another file);
// never on POSIX.
bool name_holds_refused_characters(const std::filesystem::path& name);

// Whether `a` and `b` are one file on the disk, however each is spelt (on Windows also under
// another drive letter, in the "\\?\" form, or as a share and the drive mapped to it; on
// POSIX also under another letter case where the file system folds case), hard and symbolic
// links included; false when either cannot be looked at. Never throws. Asked of the files
// themselves, without first looking whether they are there: the Windows C runtime takes a "?"
// for a wildcard and reports a path holding one (the "\\?\" form) as missing.
bool same_file_on_disk(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace tarvo
