#include "answering_dialogs.h"

namespace tarvo::test {

std::optional<QString> AnsweringDialogs::next(std::deque<QString>& answers) {
    if (answers.empty()) return std::nullopt;
    const QString answer = answers.front();
    answers.pop_front();
    if (answer.isEmpty()) return std::nullopt;
    return answer;
}

std::optional<QString> AnsweringDialogs::open_file(QWidget*, const QString& title,
                                                   const QStringList& filters) {
    record_.asked.push_back({title, filters});
    return next(record_.file_answers);
}

std::optional<QString> AnsweringDialogs::choose_folder(QWidget*, const QString& title) {
    record_.asked.push_back({title, {}});
    return next(record_.folder_answers);
}

void AnsweringDialogs::error_box(QWidget*, const QString& title, const QString& text) {
    record_.boxes.push_back({QStringLiteral("error"), title, text});
}

void AnsweringDialogs::info_box(QWidget*, const QString& title, const QString& text) {
    record_.boxes.push_back({QStringLiteral("info"), title, text});
}

}  // namespace tarvo::test
