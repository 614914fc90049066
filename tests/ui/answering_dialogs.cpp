/*
 * Stands in for the user in front of the dialogs: each question is written to the test's Record,
 * then answered from the front of the matching queue. The boxes are only noted and use up no
 * answer. The test owns the Record, which must outlive this object, and fills the queues before
 * the code under test asks.
 */
#include "answering_dialogs.h"

namespace tarvo::test {

// An empty answer is used up as well: with "" and "a.mov" queued, the first call cancels and the
// second gives "a.mov".
std::optional<QString> AnsweringDialogs::next(std::deque<QString>& answers) {
    if (answers.empty()) return std::nullopt;
    const QString answer = answers.front();
    answers.pop_front();
    if (answer.isEmpty()) return std::nullopt;
    return answer;
}

std::optional<QString> AnsweringDialogs::open_file(QWidget* parent, const QString& title,
                                                   const QStringList& filters) {
    // Passing the question on records it once, with an empty folder.
    return open_file_in(parent, title, filters, QString());
}

std::optional<QString> AnsweringDialogs::choose_folder(QWidget* parent, const QString& title) {
    return choose_folder_in(parent, title, QString());
}

std::optional<QString> AnsweringDialogs::open_file_in(QWidget*, const QString& title,
                                                      const QStringList& filters,
                                                      const QString& folder) {
    // Recorded before the answer is taken, so cancelled questions show up too.
    record_.asked.push_back({title, filters, folder});
    return next(record_.file_answers);
}

QStringList AnsweringDialogs::open_files_in(QWidget*, const QString& title,
                                            const QStringList& filters, const QString& folder) {
    record_.asked.push_back({title, filters, folder});
    if (record_.files_answers.empty()) return {};
    QStringList answer = record_.files_answers.front();
    record_.files_answers.pop_front();
    return answer;
}

std::optional<QString> AnsweringDialogs::choose_folder_in(QWidget*, const QString& title,
                                                          const QString& folder) {
    record_.asked.push_back({title, {}, folder});
    return next(record_.folder_answers);
}

void AnsweringDialogs::error_box(QWidget*, const QString& title, const QString& text) {
    record_.boxes.push_back({QStringLiteral("error"), title, text});
}

void AnsweringDialogs::info_box(QWidget*, const QString& title, const QString& text) {
    record_.boxes.push_back({QStringLiteral("info"), title, text});
}

}  // namespace tarvo::test
