/*
 * Builds and shows a new application window before each test and turns its state into plain
 * strings that assertions can compare. Reading the log polls the window's queue first, so entries
 * still waiting are included, while list rows come from the model rather than from painted pixels.
 * wait_for keeps the event loop turning during a wait, and the PrintTo overloads put quoted text
 * into failure messages.
 */
#include "ui_fixture.h"

#include <QAbstractItemView>
#include <QDeadlineTimer>
#include <QTest>

#include "ui/qt_text.h"

namespace tarvo::test {

void UiTest::SetUp() {
    app = std::make_unique<App>(std::make_unique<AnsweringDialogs>(dialogs));
    app->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.get()));
}

std::filesystem::path UiTest::settings_file() const {
    return config_home / "Alvenna" / "Tarvo Studio.conf";
}

QString q(const std::filesystem::path& path) { return path_text(path); }

QString UiTest::drained_log() {
    app->_poll_log_queue();
    return app->log_text->toPlainText();
}

QStringList UiTest::log_lines() {
    QStringList lines = drained_log().split(QLatin1Char('\n'));
    // "a\nb\n" splits into a, b and an empty piece, which is dropped here. An empty log splits
    // into one empty piece and so gives an empty list.
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.pop_back();
    return lines;
}

QStringList UiTest::boxes() const {
    QStringList shown;
    for (const auto& box : dialogs.boxes) shown << box.kind + "|" + box.title + "|" + box.text;
    return shown;
}

QStringList UiTest::queue_rows() const {
    const QAbstractItemModel* model = find<QAbstractItemView>("queue_view")->model();
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column) {
            cells << model->index(row, column).data().toString();
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

bool wait_for(const std::function<bool()>& done, int timeout_ms) {
    QDeadlineTimer deadline(timeout_ms);
    while (!done()) {
        // The condition is tested before the deadline, so even a timeout of 0 gives it one chance.
        if (deadline.hasExpired()) return false;
        QTest::qWait(5);
    }
    return true;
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
