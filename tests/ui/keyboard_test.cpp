#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "test_support.h"
#include "ui/look_page.h"
#include "ui/queue_page.h"
#include "ui/speed_spin_box.h"
#include "ui_fixture.h"

namespace tarvo::test {
namespace {

namespace fs = std::filesystem;

// The keyboard on the shown window, with both tools stood in for and every first pass held
// until it is stopped.
class KeyboardTest : public UiTest {
  protected:
    void SetUp() override {
        tools_.set("FAKE_OUT_FFPROBE", "width=160\\nheight=90\\nduration=10.0\\n");
        tools_.set("FAKE_MODE_PASS1", "hang");
        std::ofstream(clip_) << "x";
        UiTest::SetUp();
        app->activateWindow();
        // Until the window is active no widget has the focus, and press() would send its key to a
        // null widget. The assertion ends the set-up here if that never happens.
        ASSERT_TRUE(QTest::qWaitForWindowActive(app.get()));
        app->input_var->setText(q(clip_));
        app->input_var->setFocus();
    }

    // The key goes to the focused widget and not to the window, so a shortcut has to work from
    // inside a field, as it does for a user.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }

    // Waits for the job to end and for the start button to come back, since the next Ctrl+Return
    // needs both.
    bool finished() {
        return wait_for([&] { return !app->job_running() && app->start_btn->isEnabled(); });
    }

    // Where focus goes, by objectName, for each press of Tab from the input field.
    QStringList tab_walk(int presses) {
        // Starts at the same field on each call, so two walks can be compared whatever had the
        // focus before. The input field itself is not in the result.
        app->input_var->setFocus();
        QStringList names;
        for (int i = 0; i < presses; ++i) {
            press(Qt::Key_Tab);
            names << QApplication::focusWidget()->objectName();
        }
        return names;
    }

    TempDir dir_;
    FakeTools tools_;
    const fs::path clip_ = dir_ / "clip.mov";
};

TEST_F(KeyboardTest, CtrlOPicksTheInput) {
    press(Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].title, QStringLiteral("Select input video"));
}

TEST_F(KeyboardTest, CtrlReturnStartsAndEscapeStops) {
    press(Qt::Key_Escape);
    EXPECT_EQ(drained_log(), QString()) << "nothing runs, nothing to stop";

    // Qt has separate codes for the main Return key and the Enter key of the number pad, so the
    // shortcut must cover both.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(key == Qt::Key_Return ? "Return" : "Enter");
        app->log_text->clear();
        press(key, Qt::ControlModifier);
        EXPECT_FALSE(app->start_btn->isEnabled());
        ASSERT_TRUE(wait_for([&] { return drained_log().contains(QStringLiteral("-pass 1")); }));
        // A second Ctrl+Return while it runs starts nothing.
        press(Qt::Key_Return, Qt::ControlModifier);
        press(Qt::Key_Escape);
        EXPECT_EQ(app->status_var->text(), QStringLiteral("Stopping\u2026"));
        ASSERT_TRUE(finished());
        const QStringList lines = log_lines();
        // The log was cleared at the top of the round, so a single line proves that the second
        // Ctrl+Return started no other job.
        EXPECT_EQ(lines.filter(QStringLiteral("Starting: ")).size(), 1);
        EXPECT_EQ(lines.back(), QStringLiteral("[X] Conversion failed or stopped."));
    }
}

TEST_F(KeyboardTest, EscapeStopsARunningQueue) {
    // The same clip is queued twice. Escape stops the first while it runs, and the second never
    // starts: it stays Waiting and is left out of the closing count, which adds up to one.
    app->tab_queue->add_clips({q(clip_), q(clip_)});
    app->nb->setCurrentWidget(app->tab_queue);
    app->tab_queue->start_btn->click();
    ASSERT_TRUE(wait_for([&] { return drained_log().contains(QStringLiteral("-pass 1")); }));
    app->tab_queue->view->setFocus();
    press(Qt::Key_Escape);
    ASSERT_TRUE(wait_for([&] { return !app->queue_running(); }));
    EXPECT_EQ(log_lines().back(), QStringLiteral("Queue finished: 0 done, 0 failed, 1 stopped"));
    EXPECT_EQ(queue_rows().back(), QStringLiteral("clip.mov|Waiting|"));
}

TEST_F(KeyboardTest, CtrlQClosesTheWindowWhichRemembersItsSettings) {
    app->abit_entry->setText("160");
    press(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(app->isVisible());
    EXPECT_TRUE(fs::exists(settings_file()));
}

TEST_F(KeyboardTest, EachButtonWithAShortcutNamesItInItsTooltip) {
    const struct {
        QPushButton* button;
        const char* keys;
    } cases[] = {
        {app->browse_input_btn, "Ctrl+O"},
        {app->start_btn, "Ctrl+Return"},
        {app->stop_btn, "Escape"},
        {app->tab_queue->stop_btn, "Escape"},
        {app->tab_queue->remove_btn, "Delete"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(c.button->toolTip().contains(QLatin1String(c.keys)))
            << c.button->objectName().toStdString() << ": " << c.button->toolTip().toStdString();
    }
    // Searches the whole window, so a new button without a tooltip fails here even if it has no
    // shortcut and is not in the table.
    for (QPushButton* button : app->findChildren<QPushButton*>()) {
        EXPECT_FALSE(button->toolTip().isEmpty()) << button->objectName().toStdString();
    }
}

TEST_F(KeyboardTest, TabFollowsTheFormsReadingOrder) {
    // Fields that are disabled are passed over.
    EXPECT_EQ(tab_walk(15),
              QStringList({"browse_input_btn", "output_var", "folder_var", "browse_folder_btn",
                           "keep_res_var", "speed_var", "use_target_var", "target_var",
                           "preview_btn", "abit_var", "twopass_var", "rowmt_var", "calculate_btn",
                           "start_btn", "log_text"}));
    // Clearing the two boxes swaps which fields can take focus: res_choice and vbit_var join the
    // walk, and target_var drops out. The first walk, with both boxes ticked, has it the other way
    // round.
    app->keep_res_var->setChecked(false);
    app->use_target_var->setChecked(false);
    EXPECT_EQ(tab_walk(11),
              QStringList({"browse_input_btn", "output_var", "folder_var", "browse_folder_btn",
                           "keep_res_var", "res_choice", "speed_var", "use_target_var",
                           "preview_btn", "vbit_var", "abit_var"}));
    // The log lets Tab go on instead of taking it as text.
    app->log_text->setFocus();
    // If the view took the key as text, the focus would stay and a tab character would appear in
    // the log, so both are checked.
    press(Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), app->log_text);
    EXPECT_EQ(app->log_text->toPlainText(), QString());
}

// Neither the preset's description nor the queue's list keeps Tab to itself.
TEST_F(KeyboardTest, TabLeavesThePresetTextAndTheQueueListForTheirButtons) {
    app->nb->setCurrentWidget(app->tab_presets);
    const QString description = app->preset_info->toPlainText();
    app->preset_info->setFocus();
    press(Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), app->preset_info);
    EXPECT_EQ(app->preset_info->toPlainText(), description);

    // No file named other.mov is made here: the queue lists a clip by its path before anything
    // opens it.
    app->tab_queue->add_clips({q(clip_), q(dir_ / "other.mov")});
    app->nb->setCurrentWidget(app->tab_queue);
    app->tab_queue->view->setFocus();
    app->tab_queue->view->selectRow(0);
    QStringList names;
    for (int i = 0; i < 4; ++i) {
        press(Qt::Key_Tab);
        names << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(names, QStringList({"queue_add_btn", "queue_remove_btn", "queue_clear_btn",
                                  "queue_start_btn"}));
}

// What a screen reader says a control is: the label tied to it, or else its own name. A combo
// box's own name is its current item, which says nothing of what it chooses.
QString spoken_name(QWidget* widget) {
    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(widget);
    if (!control) return {};
    QStringList labels;
    for (const auto& [label, relation] : control->relations(QAccessible::Label)) {
        labels << label->text(QAccessible::Name);
    }
    // Tied labels come before the control's own name, and several are joined with spaces. A combo
    // box without a label gives an empty string, so it fails the test below and does not pass with
    // its current item.
    if (!labels.isEmpty()) return labels.join(' ');
    return control->role() == QAccessible::ComboBox ? QString() : control->text(QAccessible::Name);
}

TEST_F(KeyboardTest, AScreenReaderCanTellEveryControlWithoutTextOfItsOwn) {
    // The names that end in a colon read like visible labels beside their fields. The browse
    // buttons, which show no such text, need a name that tells the two apart.
    const std::pair<QWidget*, const char*> controls[] = {
        {app->input_var, "Input file"},
        {app->browse_input_btn, "Browse for the input file"},
        {app->output_var, "Output name:"},
        {app->folder_var, "Save folder:"},
        {app->browse_folder_btn, "Browse for the save folder"},
        {app->res_combo, "Resolution:"},
        {app->speed_spin, "Speed:"},
        {app->target_entry, "Target (MB):"},
        {app->vbit_entry, "Video bitrate (kb/s):"},
        {app->abit_entry, "Audio bitrate (kb/s):"},
        {app->log_text, "Log:"},
        {app->preset_combo, "Choose a preset and apply it to the Converter tab."},
        {app->preset_info, "Preset settings"},
        {app->tab_queue->view, "Queued clips"},
        {app->tab_look->look_time, "Time in the clip"},
        {app->tab_look->look_background, "Background:"},
    };
    for (const auto& [widget, name] : controls) {
        EXPECT_EQ(spoken_name(widget), QString::fromUtf8(name))
            << widget->objectName().toStdString();
    }
}

TEST_F(KeyboardTest, DeleteRemovesTheSelectedClipsOfTheQueue) {
    app->tab_queue->add_clips({q(clip_), q(dir_ / "other.mov")});
    app->nb->setCurrentWidget(app->tab_queue);
    app->tab_queue->view->setFocus();
    // Just the first of the two rows is selected, so the other has to survive the key press.
    app->tab_queue->view->selectRow(0);
    press(Qt::Key_Delete);
    EXPECT_EQ(queue_rows(), QStringList({"other.mov|Waiting|"}));
}

}  // namespace
}  // namespace tarvo::test
