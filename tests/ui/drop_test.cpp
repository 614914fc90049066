/*
 * Sends made-up drag and drop events to the window and its widgets, then reads the form, the log,
 * the queue and the current tab to see what the drop did. Mime data built by the tests goes
 * through an enter event and then a drop event, as in a real drag. One clip normally fills the
 * form, while several clips, or one dropped on the queue's list, join the queue. Data without a
 * usable local file has to be refused and leave everything as it was. The clips are real ones,
 * made afresh for each test, so the probed length, size and alpha can be checked as well.
 */
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTableView>
#include <QUrl>
#include <filesystem>
#include <memory>

#include "test_support.h"
#include "ui/queue_page.h"
#include "ui_fixture.h"

namespace tarvo::test {
namespace {

namespace fs = std::filesystem;

// The caller has to keep the result alive while events use it, because a Qt drop event stores just
// the pointer.
std::unique_ptr<QMimeData> files(const std::vector<fs::path>& paths) {
    auto mime = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const fs::path& path : paths) urls << QUrl::fromLocalFile(q(path));
    mime->setUrls(urls);
    return mime;
}

// Whether `target` takes the drag as it enters.
bool drag_enter(QWidget* target, const QMimeData& mime) {
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::LinkAction, &mime, Qt::LeftButton,
                          Qt::NoModifier);
    // Cleared first, so that a true answer can only come from a widget that accepted the event. Qt
    // offers an enter event to the parents in turn when a child does not take it, which is how a
    // drag over a field can reach the window.
    enter.setAccepted(false);
    QApplication::sendEvent(target, &enter);
    return enter.isAccepted();
}

// Call drag_enter on the same target first: Qt passes a drop on to the widget that accepted the
// last enter event, not simply to the one named here.
bool drop(QWidget* target, const QMimeData& mime) {
    QDropEvent dropped(QPointF(5, 5), Qt::CopyAction | Qt::LinkAction, &mime, Qt::LeftButton,
                       Qt::NoModifier);
    dropped.setAccepted(false);
    QApplication::sendEvent(target, &dropped);
    return dropped.isAccepted();
}

class DropTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        fs::create_directory(folder_);
        // Both clips last two frames (0.4 s at 5 frames a second), which the log shows as 0.40s.
        // This one is stored as argb and so has alpha; the yuv420p clip below has none.
        clip_ = make_clip(folder_ / file_name("alert \"one\".mov"),
                          "testsrc2=s=64x36:r=5:d=0.4,format=argb", {"-c:v", "qtrle"});
        opaque_ = make_clip(folder_ / "opaque.mp4", "testsrc2=s=64x36:r=5:d=0.4",
                            {"-c:v", "mpeg4", "-pix_fmt", "yuv420p"});
    }

    // Puts in marker values that no drop would produce, so a test can tell a form that was left
    // alone from one that was filled. Emptying the log limits the later line checks to the current
    // case.
    void clear_form() {
        app->input_var->setText(QStringLiteral("typed.mov"));
        app->folder_var->setText(QStringLiteral("/typed"));
        app->alpha_info->clear();
        app->log_text->clear();
    }

    // Has to stay above folder_, whose initializer uses it: members are initialized in the order
    // of their declaration.
    TempDir dir_;
    const fs::path folder_ = dir_ / file_name("my clips: 'alerts'");
    fs::path clip_;
    fs::path opaque_;
};

TEST_F(DropTest, AFileDroppedAnywhereIsTakenAsBrowseTakesIt) {
    // The log is a scrolling text view, where drags arrive at the viewport and not at the outer
    // widget, so the viewport is the target.
    const struct {
        const char* what;
        QWidget* target;
    } targets[] = {
        {"window", app.get()},
        {"input field", app->input_var},
        {"folder field", app->folder_var},
        {"log view", app->log_text->viewport()},
    };
    const auto mime = files({clip_});
    for (const auto& t : targets) {
        SCOPED_TRACE(t.what);
        clear_form();
        EXPECT_TRUE(drag_enter(t.target, *mime));
        EXPECT_TRUE(drop(t.target, *mime));
        EXPECT_EQ(app->input_var->text(), q(clip_));
        EXPECT_EQ(app->folder_var->text(), q(folder_));
        EXPECT_EQ(log_lines(), QStringList({"Detected: 0.40s, 64x36"}));
        EXPECT_EQ(app->alpha_info->text(), QStringLiteral("Alpha: yes (argb)"));
    }
    EXPECT_TRUE(dialogs.asked.empty()) << "no dialog is opened for a drop";
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(DropTest, SeveralFilesAllJoinTheQueueWhichComesToTheFront) {
    clear_form();
    const fs::path third = folder_ / "third.webm";
    fs::copy_file(clip_, third);
    // Not in alphabetical order, so the rows below also show that the queue keeps the order of the
    // drop.
    const auto mime = files({opaque_, clip_, third});
    EXPECT_TRUE(drag_enter(app.get(), *mime));
    EXPECT_TRUE(drop(app.get(), *mime));
    EXPECT_EQ(log_lines(), QStringList({"Added 3 clips to the queue"}));
    EXPECT_EQ(app->nb->currentWidget(), app->tab_queue);
    EXPECT_EQ(queue_rows(),
              QStringList({"opaque.mp4|Waiting|",
                           QString::fromStdString(file_name("alert \"one\".mov")) + "|Waiting|",
                           "third.webm|Waiting|"}));
    // The form is left as it was: no clip of the pack is the form's.
    EXPECT_EQ(app->input_var->text(), QStringLiteral("typed.mov"));
    EXPECT_EQ(app->folder_var->text(), QStringLiteral("/typed"));
    EXPECT_EQ(app->alpha_info->text(), QString());

    // Another pack, dropped on the Converter tab, joins the end of the list.
    app->nb->setCurrentWidget(app->tab_convert);
    const auto two = files({clip_, opaque_});
    EXPECT_TRUE(drag_enter(app->log_text->viewport(), *two));
    EXPECT_TRUE(drop(app->log_text->viewport(), *two));
    EXPECT_EQ(log_lines().last(), QStringLiteral("Added 2 clips to the queue"));
    // Three rows plus two: clips that are already in the list are added again, not merged.
    EXPECT_EQ(queue_rows().size(), 5);
    EXPECT_EQ(app->nb->currentWidget(), app->tab_queue);
    EXPECT_TRUE(dialogs.asked.empty());
}

TEST_F(DropTest, OneClipFillsTheFormUnlessItLandsOnTheQueue) {
    // A folder beside the file is no clip: the file is taken alone, into the form.
    clear_form();
    const auto mixed = files({folder_, clip_});
    EXPECT_TRUE(drag_enter(app.get(), *mixed));
    EXPECT_TRUE(drop(app.get(), *mixed));
    EXPECT_EQ(app->input_var->text(), q(clip_));
    EXPECT_EQ(log_lines(), QStringList({"Detected: 0.40s, 64x36"}));
    EXPECT_TRUE(queue_rows().isEmpty());
    EXPECT_EQ(app->nb->currentWidget(), app->tab_convert);

    // Dropped on the list itself, one clip joins the list.
    clear_form();
    app->nb->setCurrentWidget(app->tab_queue);
    const auto one = files({opaque_});
    EXPECT_TRUE(drag_enter(app->tab_queue->view->viewport(), *one));
    // The same single file would fill the form if dropped elsewhere on the window. Here the form
    // must keep its markers, so the place of the drop decides.
    EXPECT_TRUE(drop(app->tab_queue->view->viewport(), *one));
    EXPECT_EQ(log_lines(), QStringList({"Added 1 clip to the queue"}));
    EXPECT_EQ(queue_rows(), QStringList({"opaque.mp4|Waiting|"}));
    EXPECT_EQ(app->input_var->text(), QStringLiteral("typed.mov"));
}

TEST_F(DropTest, ADropWithoutALocalFileIsRefusedAndChangesNothing) {
    auto text = std::make_unique<QMimeData>();
    text->setText(q(clip_));
    auto remote = std::make_unique<QMimeData>();
    remote->setUrls({QUrl(QStringLiteral("https://example.com/clip.mov"))});
    auto folder = files({folder_});
    auto empty = std::make_unique<QMimeData>();
    // Holds plain pointers; the unique_ptrs around it own the data and must outlive the loop.
    std::vector<std::pair<const char*, const QMimeData*>> all = {
        {"text only", text.get()},
        {"a remote address", remote.get()},
        {"a folder", folder.get()},
        {"nothing at all", empty.get()},
    };
#ifndef _WIN32
    // A file of another machine: here its "//otherhost/…" would read as a local path (on
    // Windows it is a share the system reaches).
    auto elsewhere = std::make_unique<QMimeData>();
    // The path starts with a slash, so "otherhost" is read as the host and the rest as the path on
    // it.
    elsewhere->setUrls({QUrl(QStringLiteral("file://otherhost") + q(clip_))});
    all.emplace_back("a file of another machine", elsewhere.get());
#endif
    for (const auto& [what, mime] : all) {
        SCOPED_TRACE(what);
        clear_form();
        EXPECT_FALSE(drag_enter(app.get(), *mime));
        EXPECT_FALSE(drop(app.get(), *mime));
        EXPECT_EQ(app->input_var->text(), QStringLiteral("typed.mov"));
        EXPECT_EQ(app->folder_var->text(), QStringLiteral("/typed"));
        EXPECT_EQ(drained_log(), QString());
        EXPECT_EQ(app->alpha_info->text(), QString());
    }
    // Text dragged onto a field is still the field's to take.
    EXPECT_TRUE(drag_enter(app->folder_var, *text));
    EXPECT_EQ(drained_log(), QString());
}

// The window only reads the clip: it takes a copy (or a link), never a move, after which a file
// manager would delete its file.
TEST_F(DropTest, ADropIsTakenAsACopyNeverAsAMove) {
    const auto mime = files({clip_});
    // Held down, Shift asks for a move.
    const auto dropped = [&](Qt::DropActions offered, Qt::DropAction* taken) {
        // With Shift held and a move on offer, Qt proposes the move. The window therefore has to
        // choose the copy itself; accepting the proposal as it stands would report a move to the
        // source.
        QDragEnterEvent enter(QPoint(5, 5), offered, mime.get(), Qt::LeftButton, Qt::ShiftModifier);
        enter.setAccepted(false);
        QApplication::sendEvent(app.get(), &enter);
        QDropEvent event(QPointF(5, 5), offered, mime.get(), Qt::LeftButton, Qt::ShiftModifier);
        event.setAccepted(false);
        QApplication::sendEvent(app.get(), &event);
        *taken = event.dropAction();
        return enter.isAccepted() && event.isAccepted();
    };
    Qt::DropAction taken = Qt::IgnoreAction;
    clear_form();
    ASSERT_TRUE(dropped(Qt::MoveAction | Qt::CopyAction, &taken));
    EXPECT_EQ(taken, Qt::CopyAction);
    EXPECT_EQ(app->input_var->text(), q(clip_));
    clear_form();
    // When a move is all that is offered, there is no copy to fall back on, so the drop is refused
    // and the form keeps its marker.
    EXPECT_FALSE(dropped(Qt::MoveAction, &taken));
    EXPECT_EQ(app->input_var->text(), QStringLiteral("typed.mov"));
#ifndef _WIN32
    // "localhost" names this machine.
    auto here = std::make_unique<QMimeData>();
    here->setUrls({QUrl(QStringLiteral("file://localhost") + q(clip_))});
    clear_form();
    EXPECT_TRUE(drag_enter(app.get(), *here));
    EXPECT_TRUE(drop(app.get(), *here));
    EXPECT_EQ(app->input_var->text(), q(clip_));
#endif
}

}  // namespace
}  // namespace tarvo::test
