/*
 * Drives the window's log pane from outside. Messages go in through _log, and their text reaches
 * log_text either when a test calls _poll_log_queue or when the event loop gets to run, as it does
 * inside the QTRY macros. Tests that read the view directly therefore drain or wait first. Between
 * them they pin down prefixes, order across threads, scrolling, caret and selection, and how a
 * large backlog is shown in portions.
 */
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <mutex>
#include <thread>

#include "ui_fixture.h"

namespace tarvo::test {
namespace {

using LogTest = UiTest;

TEST_F(LogTest, LevelChoosesThePrefixCaseSensitively) {
    const struct {
        const char* level;
        const char* message;
        const char* line;
    } cases[] = {
        {"warn", "careful", "[!] careful"},
        {"err", "broken", "[X] broken"},
        {"info", "plain", "plain"},
        {"Warn", "capital", "capital"},
        {"ERR", "shout", "shout"},
        {"debug", "other", "other"},
        {"err", "", "[X] "},
        {"info", "", ""},
    };
    // Everything is logged before the first read, so the comparison checks the order of the
    // entries as well as their prefixes.
    for (const auto& c : cases) app->_log(c.message, c.level);
    app->_log("default level");
    QStringList expected;
    for (const auto& c : cases) expected << QString::fromUtf8(c.line);
    expected << QStringLiteral("default level");
    EXPECT_EQ(log_lines(), expected);
}

TEST_F(LogTest, MultiLineMessageCarriesThePrefixOnItsFirstLineOnly) {
    app->_log("one\ntwo\nthree", "warn");
    EXPECT_EQ(log_lines(), QStringList({"[!] one", "two", "three"}));
}

TEST_F(LogTest, EntriesFromAWorkerInterleaveInPutOrderAndShowWithoutAnExplicitDrain) {
    // The lock makes "take a number, put the entry" one step, so the numbers are the put order.
    std::mutex order;
    int next = 0;
    // Runs on both threads; next is touched only under the lock.
    const auto put = [&](const char* who) {
        const std::lock_guard lock(order);
        app->_log(std::to_string(next++) + " " + who);
    };
    constexpr int kEach = 300;
    std::thread worker([&] {
        for (int i = 0; i < kEach; ++i) put("worker");
    });
    for (int i = 0; i < kEach; ++i) put("ui");
    // Joined before the first assertion that can leave the test: destroying a joinable std::thread
    // ends the process, and the worker uses locals by reference.
    worker.join();

    // Every entry ends in a newline, which leaves one empty block at the end: 2 * 300 + 1 = 601.
    // The wait runs the event loop, which does the draining.
    QTRY_COMPARE(app->log_text->blockCount(), 2 * kEach + 1);
    const QStringList lines = app->log_text->toPlainText().split(QLatin1Char('\n'));
    for (int i = 0; i < 2 * kEach; ++i) {
        // The space after the number keeps entry 1 from matching "10 worker".
        ASSERT_TRUE(lines[i].startsWith(QString::number(i) + QLatin1Char(' '))) << i;
    }
}

TEST_F(LogTest, NextEntryScrollsBackToTheEndAfterTheUserScrolledUp) {
    for (int i = 0; i < 200; ++i) app->_log("line " + std::to_string(i));
    app->_poll_log_queue();
    QScrollBar* bar = app->log_text->verticalScrollBar();
    // With nothing to scroll, value and maximum would both be 0 and the checks below would pass
    // without proving anything.
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    bar->setValue(0);
    app->_log("one more");
    QTRY_COMPARE(bar->value(), bar->maximum());
    // Nine characters are the eight of "one more" and its newline.
    EXPECT_EQ(app->log_text->toPlainText().right(9), QStringLiteral("one more\n"));
}

TEST_F(LogTest, EntriesGoAfterTheLastCharacterWhateverTheCaretAndSelection) {
    app->_log("first");
    app->_poll_log_queue();
    app->log_text->setFocus();
    QTest::keyClick(app->log_text, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(app->log_text, "typed ");
    QTest::keyClick(app->log_text, Qt::Key_End, Qt::ControlModifier);
    // The caret stands in the empty block after "first\n", so "tail" becomes an unfinished last
    // line and "second" must join it as "tailsecond".
    QTest::keyClicks(app->log_text, "tail");
    QTest::keyClick(app->log_text, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(app->log_text, Qt::Key_Right, Qt::ShiftModifier);  // select "t"

    app->_log("second");
    EXPECT_EQ(drained_log(), QStringLiteral("typed first\ntailsecond\n"));
    EXPECT_EQ(app->log_text->textCursor().selectedText(), QStringLiteral("t"));
}

TEST_F(LogTest, ASelectionThatReachesTheEndTakesInNoLaterLines) {
    for (int i = 0; i < 100; ++i) app->_log("line " + std::to_string(i));
    app->_poll_log_queue();
    const QString before = app->log_text->toPlainText();
    app->log_text->setFocus();
    // Both ways a reader selects to the end: all of it, and upwards from the end.
    for (const bool upwards : {false, true}) {
        SCOPED_TRACE(upwards);
        QTextCursor cursor = app->log_text->textCursor();
        // Ctrl+A leaves the cursor's position at the end, this branch its anchor. Text inserted
        // there would by default push either one along and so grow the selection.
        if (upwards) {
            cursor.movePosition(QTextCursor::End);
            cursor.movePosition(QTextCursor::Start, QTextCursor::KeepAnchor);
            app->log_text->setTextCursor(cursor);
        } else {
            QTest::keyClick(app->log_text, Qt::Key_A, Qt::ControlModifier);
        }
        const QString selected = app->log_text->textCursor().selectedText();
        app->_log("later");
        drained_log();
        EXPECT_EQ(app->log_text->textCursor().selectedText(), selected);
        // The view still follows the end.
        QScrollBar* bar = app->log_text->verticalScrollBar();
        EXPECT_EQ(bar->value(), bar->maximum());
    }
    // Each of the two passes adds one line; the second pass's selection already includes the first
    // "later".
    EXPECT_EQ(app->log_text->toPlainText(), before + QStringLiteral("later\nlater\n"));
}

TEST_F(LogTest, FloodReachesTheViewInOrderWhileTheEventLoopKeepsRunning) {
    constexpr int kCount = 200000;
    for (int i = 0; i < kCount; ++i) app->_log(std::to_string(i));

    // One drain is bounded, so an event posted now runs before the flood is all shown.
    int shown_when_event_ran = -1;
    // Can fire only once the wait below enters the event loop; -1 surviving would mean it never
    // ran.
    QTimer::singleShot(0, app.get(), [&] { shown_when_event_ran = app->log_text->blockCount(); });
    app->_poll_log_queue();
    EXPECT_LT(app->log_text->blockCount(), kCount);

    QTRY_COMPARE_WITH_TIMEOUT(app->log_text->blockCount(), kCount + 1, 120000);
    EXPECT_GE(shown_when_event_ran, 0);
    EXPECT_LT(shown_when_event_ran, kCount + 1);
    const QStringList lines = app->log_text->toPlainText().split(QLatin1Char('\n'));
    // The split gives one more, empty, string after the last newline, which is not compared.
    for (int i = 0; i < kCount; ++i) ASSERT_EQ(lines[i], QString::number(i));
}

TEST_F(LogTest, ViewThatAFloodKeptFromPaintingPaintsAgainOnceAllIsShown) {
    constexpr int kCount = 100000;
    for (int i = 0; i < kCount; ++i) app->_log(std::to_string(i));
    app->_poll_log_queue();
    ASSERT_LT(app->log_text->blockCount(), kCount);
    EXPECT_FALSE(app->log_text->updatesEnabled());  // held while the flood lasts

    QTRY_COMPARE_WITH_TIMEOUT(app->log_text->blockCount(), kCount + 1, 120000);
    // Waited for separately, so painting may resume in a later turn of the event loop than the one
    // that adds the last block.
    QTRY_VERIFY(app->log_text->updatesEnabled());
    QScrollBar* bar = app->log_text->verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum());

    // A single entry later paints as always.
    app->_log("after");
    app->_poll_log_queue();
    EXPECT_TRUE(app->log_text->updatesEnabled());
}

}  // namespace
}  // namespace tarvo::test
