#pragma once

#include <filesystem>

namespace tarvo {

// The folder that holds `file`, in the platform's normal form; "." for a bare file name.
std::filesystem::path folder_of(const std::filesystem::path& file);

}  // namespace tarvo
