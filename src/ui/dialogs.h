#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace tarvo {

// The window's modal dialogs behind one seam, so that tests can answer them.
class Dialogs {
  public:
    virtual ~Dialogs();

    // The chosen file, or nothing when cancelled. `filters` are in the form
    // "Name (*.a *.b)"; the first is in force when the dialog opens.
    virtual std::optional<QString> open_file(QWidget* parent, const QString& title,
                                             const QStringList& filters) = 0;
    // The chosen folder, or nothing when cancelled.
    virtual std::optional<QString> choose_folder(QWidget* parent, const QString& title) = 0;
    virtual void error_box(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void info_box(QWidget* parent, const QString& title, const QString& text) = 0;

    // The same dialogs opening in `folder` (where the toolkit likes when it is empty). The
    // window calls these; by default they forget the folder and ask the ones above.
    virtual std::optional<QString> open_file_in(QWidget* parent, const QString& title,
                                                const QStringList& filters, const QString& folder);
    virtual std::optional<QString> choose_folder_in(QWidget* parent, const QString& title,
                                                    const QString& folder);
    // Several files at once, in the dialog's order; an empty list when cancelled. By default
    // the one-file dialog stands in.
    virtual QStringList open_files_in(QWidget* parent, const QString& title,
                                      const QStringList& filters, const QString& folder);
};

// The file-type filters of every dialog that picks clips: video files first, then all files.
QStringList clip_file_filters();

// The folder a file dialog should open in next after `chosen` was picked in it.
QString dialog_folder_of(const QString& chosen);

// The toolkit's own dialogs, modal over `parent`.
class QtDialogs : public Dialogs {
  public:
    std::optional<QString> open_file(QWidget* parent, const QString& title,
                                     const QStringList& filters) override;
    std::optional<QString> choose_folder(QWidget* parent, const QString& title) override;
    void error_box(QWidget* parent, const QString& title, const QString& text) override;
    void info_box(QWidget* parent, const QString& title, const QString& text) override;
    std::optional<QString> open_file_in(QWidget* parent, const QString& title,
                                        const QStringList& filters, const QString& folder) override;
    std::optional<QString> choose_folder_in(QWidget* parent, const QString& title,
                                            const QString& folder) override;
    QStringList open_files_in(QWidget* parent, const QString& title, const QStringList& filters,
                              const QString& folder) override;
};

}  // namespace tarvo
