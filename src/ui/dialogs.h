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
};

// The toolkit's own dialogs, modal over `parent`.
class QtDialogs : public Dialogs {
  public:
    std::optional<QString> open_file(QWidget* parent, const QString& title,
                                     const QStringList& filters) override;
    std::optional<QString> choose_folder(QWidget* parent, const QString& title) override;
    void error_box(QWidget* parent, const QString& title, const QString& text) override;
    void info_box(QWidget* parent, const QString& title, const QString& text) override;
};

}  // namespace tarvo
