/*
 * Checks that file names holding markup reach the reader unchanged in message boxes and tooltips.
 * A text goes in through the dialogs, the queue page or the frame pane, is read back from the
 * widget with its format, and passes through seen_as, which gives the text a reader would see.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QStandardItemModel>
#include <QTextDocument>
#include <QTimer>

#include "ui/dialogs.h"
#include "ui/frame_pane.h"
#include "ui/queue_page.h"

namespace tarvo::test {
namespace {

// A name a Linux folder can hold, which Qt would read as bold text and an ampersand, with two
// blanks that markup would run into one.
const QString kMarkupName = QStringLiteral("/clips/raid  <b>alert &amp; sub.mov");

// What a reader sees of a text that Qt shows in the given format.
QString seen_as(const QString& text, Qt::TextFormat format) {
    const bool markup =
        format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    if (!markup) return text;
    QTextDocument document;
    document.setHtml(text);
    // With markup the tags vanish, "&amp;" becomes "&" and runs of blanks shrink, so a name that
    // Qt took for markup no longer equals the original.
    return document.toPlainText();
}

TEST(NamesWithMarkup, BoxesShowTheirTextAsItStands) {
    const QString text = QStringLiteral("ffprobe failed: ") + kMarkupName +
                         QStringLiteral(": Invalid data found when processing input");
    QtDialogs dialogs;
    for (const bool error : {true, false}) {
        QString seen;
        // The box calls block in their own event loop, so the check is queued beforehand and runs
        // inside that loop; accept() then ends it.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            seen = seen_as(box->text(), box->textFormat());
            box->accept();
        });
        if (error) {
            dialogs.error_box(nullptr, QStringLiteral("Error"), text);
        } else {
            dialogs.info_box(nullptr, QStringLiteral("Done"), text);
        }
        EXPECT_EQ(seen, text) << (error ? "error box" : "information box");
    }
}

TEST(NamesWithMarkup, TipsShowTheNameAsItStands) {
    QueuePage page;
    page.add_clips({kMarkupName});
    // show_running is given no row, so the clip must first be taken as the running one.
    ASSERT_TRUE(page.take_next().has_value());
    page.show_running(QStringLiteral("Pass 1 of 2"), kMarkupName + QStringLiteral(".webm"));
    // Qt guesses the format of tooltips, hence AutoText here.
    const auto tip = [&](int column) {
        return seen_as(page.model->index(0, column).data(Qt::ToolTipRole).toString(), Qt::AutoText);
    };
    EXPECT_EQ(tip(0), kMarkupName);
    EXPECT_EQ(tip(QueuePage::output_column), kMarkupName + QStringLiteral(".webm"));

    FramePane pane;
    const QString error = QStringLiteral("No frame at 1.00 s: ") + kMarkupName;
    pane.show_text(error, true);
    EXPECT_EQ(seen_as(pane.toolTip(), Qt::AutoText), error);
}

}  // namespace
}  // namespace tarvo::test
