#include "ui/qt_text.h"

#include <QByteArray>
#include <QFile>

namespace tarvo {

QString to_qstring(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string to_utf8(const QString& text) { return text.toStdString(); }

std::string path_bytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString path_text(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

}  // namespace tarvo
