#include "ui/folder_of.h"

namespace tarvo {

std::filesystem::path folder_of(const std::filesystem::path& file) {
#ifdef _WIN32
    // The library reads no root name in "\\server\share\…" or "\\?\C:\…", and normalising
    // folds their leading "\\" into one "\": a folder of the current drive, not the share.
    // Such a parent is taken as it stands.
    const std::filesystem::path parent = std::filesystem::path(file).make_preferred().parent_path();
    if (parent.native().starts_with(L"\\\\")) return parent;
#endif
    std::filesystem::path folder = file.parent_path().lexically_normal();
    if (folder.empty()) return ".";
    // "a/./b.mov" normalises to "a/", which names the same folder as "a".
    if (!folder.has_filename() && folder.has_relative_path()) folder = folder.parent_path();
    return folder.make_preferred();
}

}  // namespace tarvo
