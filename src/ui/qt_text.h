#pragma once

#include <QString>
#include <filesystem>
#include <string>
#include <string_view>

namespace tarvo {

// Between the window's texts and the UTF-8 texts of the core.
QString to_qstring(std::string_view text);
std::string to_utf8(const QString& text);

// Between a path typed or chosen in the window and the path as the file system spells it.
std::string path_bytes(const QString& path);
QString path_text(const std::filesystem::path& path);

// A tooltip that shows the text as it stands: Qt takes a tip that looks like markup for
// markup, and names and tools' messages may hold "<b>" or "&amp;".
QString literal_tip(const QString& text);

}  // namespace tarvo
