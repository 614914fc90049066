#include "ui_fixture.h"

#include <QTest>

namespace tarvo::test {

void UiTest::SetUp() {
    app = std::make_unique<App>(std::make_unique<AnsweringDialogs>(dialogs));
    app->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.get()));
}

QString UiTest::drained_log() {
    app->_poll_log_queue();
    return app->log_text->toPlainText();
}

QStringList UiTest::log_lines() {
    QStringList lines = drained_log().split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.pop_back();
    return lines;
}

}  // namespace tarvo::test

void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

void PrintTo(const QStringList& list, std::ostream* out) {
    *out << '{';
    for (qsizetype i = 0; i < list.size(); ++i) {
        *out << (i ? ", " : "");
        PrintTo(list[i], out);
    }
    *out << '}';
}
