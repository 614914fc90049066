#pragma once

#include <deque>
#include <optional>
#include <vector>

#include "ui/dialogs.h"

namespace tarvo::test {

// Dialogs that answer from queues set by the test (an empty answer or an empty queue
// cancels) and remember what was asked and which boxes were shown.
class AnsweringDialogs : public Dialogs {
  public:
    struct Asked {
        QString title;
        QStringList filters;
        // The folder the dialog was to open in.
        QString folder;
    };
    struct Box {
        QString kind;  // "error" or "info"
        QString title;
        QString text;
    };
    // What the test reads back; it stays valid after the dialogs are handed to the window.
    struct Record {
        std::deque<QString> file_answers;
        // For the dialog that picks several files; an empty list cancels.
        std::deque<QStringList> files_answers;
        std::deque<QString> folder_answers;
        std::vector<Asked> asked;
        std::vector<Box> boxes;
    };

    explicit AnsweringDialogs(Record& record) : record_(record) {}

    std::optional<QString> open_file(QWidget* parent, const QString& title,
                                     const QStringList& filters) override;
    std::optional<QString> choose_folder(QWidget* parent, const QString& title) override;
    std::optional<QString> open_file_in(QWidget* parent, const QString& title,
                                        const QStringList& filters, const QString& folder) override;
    QStringList open_files_in(QWidget* parent, const QString& title, const QStringList& filters,
                              const QString& folder) override;
    std::optional<QString> choose_folder_in(QWidget* parent, const QString& title,
                                            const QString& folder) override;
    void error_box(QWidget* parent, const QString& title, const QString& text) override;
    void info_box(QWidget* parent, const QString& title, const QString& text) override;

  private:
    static std::optional<QString> next(std::deque<QString>& answers);

    Record& record_;
};

}  // namespace tarvo::test
