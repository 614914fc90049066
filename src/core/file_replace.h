#pragma once

#include <filesystem>
#include <system_error>

namespace tarvo {

// Creates `path` as a new empty file, failing (EEXIST and the like) when anything of that
// name is already there, so that no existing file is ever taken over.
bool create_new_file(const std::filesystem::path& path, std::error_code& ec);

// Puts `from` in the place of `to` in one step, replacing a file already there; both lie in
// the same folder, so nobody ever sees a half-written `to`.
bool replace_file(const std::filesystem::path& from, const std::filesystem::path& to,
                  std::error_code& ec);

}  // namespace tarvo
