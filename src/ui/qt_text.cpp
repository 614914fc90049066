#include "ui/qt_text.h"

#include <QTextDocument>

#include "core/path_text.h"

namespace tarvo {

QString to_qstring(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string to_utf8(const QString& text) { return text.toStdString(); }

// UTF-8, as all of the program's text: QFile::encodeName would give the ANSI code page on
// Windows.
std::string path_bytes(const QString& path) { return to_utf8(path); }

QString path_text(const std::filesystem::path& path) { return to_qstring(utf8_of(path)); }

QString literal_tip(const QString& text) {
    // Escaped, its blanks and line ends kept as they stand.
    return Qt::mightBeRichText(text) ? QStringLiteral("<p style=\"white-space:pre-wrap\">") +
                                           text.toHtmlEscaped() + QStringLiteral("</p>")
                                     : text;
}

}  // namespace tarvo
