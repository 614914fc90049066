#include "ui/folder_of.h"

namespace tarvo {

std::filesystem::path folder_of(const std::filesystem::path& file) {
    std::filesystem::path folder = file.parent_path().lexically_normal();
    if (folder.empty()) return ".";
    // "a/./b.mov" normalises to "a/", which names the same folder as "a".
    if (!folder.has_filename() && folder.has_relative_path()) folder = folder.parent_path();
    return folder.make_preferred();
}

}  // namespace tarvo
