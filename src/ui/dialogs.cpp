#include "ui/dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace tarvo {

Dialogs::~Dialogs() = default;

std::optional<QString> QtDialogs::open_file(QWidget* parent, const QString& title,
                                            const QStringList& filters) {
    QString selected = filters.value(0);
    const QString path =
        QFileDialog::getOpenFileName(parent, title, QString(), filters.join(";;"), &selected);
    if (path.isEmpty()) return std::nullopt;
    return path;
}

std::optional<QString> QtDialogs::choose_folder(QWidget* parent, const QString& title) {
    const QString folder = QFileDialog::getExistingDirectory(parent, title);
    if (folder.isEmpty()) return std::nullopt;
    return folder;
}

void QtDialogs::error_box(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::critical(parent, title, text);
}

void QtDialogs::info_box(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::information(parent, title, text);
}

}  // namespace tarvo
