/*
 * Puts the window's file, folder and message prompts behind an interface, with a Qt implementation
 * that shows modal dialogs. In the base class the calls that take a starting folder fall back to
 * the ones without, while the Qt class forwards the other way, passing an empty folder. A
 * cancelled file or folder prompt comes back as nullopt, or as an empty list where several files
 * may be chosen.
 */
#include "ui/dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace tarvo {

Dialogs::~Dialogs() = default;

std::optional<QString> Dialogs::open_file_in(QWidget* parent, const QString& title,
                                             const QStringList& filters, const QString&) {
    // The starting folder is dropped here, so an implementation that knows only open_file still
    // answers this call.
    return open_file(parent, title, filters);
}

std::optional<QString> Dialogs::choose_folder_in(QWidget* parent, const QString& title,
                                                 const QString&) {
    return choose_folder(parent, title);
}

QStringList Dialogs::open_files_in(QWidget* parent, const QString& title,
                                   const QStringList& filters, const QString& folder) {
    const std::optional<QString> one = open_file_in(parent, title, filters, folder);
    // A cancelled prompt and an empty path both give an empty list, so callers never see a blank
    // entry.
    if (!one || one->isEmpty()) return {};
    return {*one};
}

QStringList clip_file_filters() {
    return {QStringLiteral("Video files (*.mov *.mp4 *.mkv *.webm *.avi)"),
            QStringLiteral("All files (*.*)")};
}

// In the system's own form, as the window shows paths ("C:\\..." on Windows).
QString dialog_folder_of(const QString& chosen) {
    // The last name is cut off without looking at the disk: "C:/clips/a.mov" gives "C:\clips" on
    // Windows.
    return QDir::toNativeSeparators(QFileInfo(chosen).absolutePath());
}

std::optional<QString> QtDialogs::open_file(QWidget* parent, const QString& title,
                                            const QStringList& filters) {
    // This relies on the class's own open_file_in; the base version would call straight back here
    // without end.
    return open_file_in(parent, title, filters, QString());
}

std::optional<QString> QtDialogs::choose_folder(QWidget* parent, const QString& title) {
    return choose_folder_in(parent, title, QString());
}

std::optional<QString> QtDialogs::open_file_in(QWidget* parent, const QString& title,
                                               const QStringList& filters, const QString& folder) {
    // value(0) yields an empty string for an empty filter list, where indexing would be out of
    // range.
    QString selected = filters.value(0);
    const QString path =
        QFileDialog::getOpenFileName(parent, title, folder, filters.join(";;"), &selected);
    if (path.isEmpty()) return std::nullopt;
    return path;
}

std::optional<QString> QtDialogs::choose_folder_in(QWidget* parent, const QString& title,
                                                   const QString& folder) {
    const QString chosen = QFileDialog::getExistingDirectory(parent, title, folder);
    if (chosen.isEmpty()) return std::nullopt;
    return chosen;
}

QStringList QtDialogs::open_files_in(QWidget* parent, const QString& title,
                                     const QStringList& filters, const QString& folder) {
    QString selected = filters.value(0);
    return QFileDialog::getOpenFileNames(parent, title, folder, filters.join(";;"), &selected);
}

namespace {

// Plain text whatever it looks like: a box names files and quotes the tools, and Qt would
// read a name holding "<b>" or "&amp;" as markup and show another name.
void plain_box(QMessageBox::Icon icon, QWidget* parent, const QString& title, const QString& text) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    // exec blocks the caller until the box is closed but keeps handling events, so queued calls
    // can run meanwhile.
    box.exec();
}

}  // namespace

void QtDialogs::error_box(QWidget* parent, const QString& title, const QString& text) {
    plain_box(QMessageBox::Critical, parent, title, text);
}

void QtDialogs::info_box(QWidget* parent, const QString& title, const QString& text) {
    plain_box(QMessageBox::Information, parent, title, text);
}

}  // namespace tarvo
