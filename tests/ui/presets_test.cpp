/*
 * Drives the preset drop-down and its Apply button, then compares the description box, the Convert
 * form and the log with fixed tables. Control runs in two steps: choosing a name with `pick`
 * rewrites only the description, and applying copies the chosen preset's values into the form's
 * widgets, which the checks then read back. The name constants serve both as the text to look up
 * in the drop-down and as the text expected in descriptions and log lines.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "ui/presets.h"
#include "ui/speed_spin_box.h"
#include "ui_fixture.h"

namespace tarvo::test {
namespace {

using PresetsTest = UiTest;

// These have to match the drop-down letter for letter: `pick` looks them up by their whole text,
// and `find_preset` finds nothing when only the case differs.
const QString kObs = QStringLiteral("OBS (Balanced 30MB)");
const QString kTwitch = QStringLiteral("Twitch Alert (Small 15MB)");
const QString kKick = QStringLiteral("Kick Alert (Small 12MB)");
const QString kUltra = QStringLiteral("Ultra Quality (Manual 8000k)");

// Picks `name` in the drop-down as the user does: open the list, choose, press Enter.
void pick(QComboBox* combo, const QString& name) {
    // findText gives -1 for a name that is not in the list. The assertion then leaves this helper
    // before any key is sent, but the calling test still goes on.
    const int index = combo->findText(name);
    ASSERT_GE(index, 0);
    combo->setFocus();
    // Home selects row 0 whatever was chosen before, so the number of Down presses equals the row:
    // the Kick preset at index 2 takes two.
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 0; i < index; ++i) QTest::keyClick(combo, Qt::Key_Down);
    ASSERT_EQ(combo->currentText(), name);
}

TEST_F(PresetsTest, StartsOnTheFirstPresetAndListsAllFourInOrder) {
    auto* combo = find<QComboBox>("preset_choice");
    ASSERT_NE(combo, nullptr);
    // The object name and the App member have to lead to the same widget, since the tests here
    // reach it by either.
    ASSERT_EQ(combo, app->preset_combo);
    QStringList names;
    for (int i = 0; i < combo->count(); ++i) names << combo->itemText(i);
    EXPECT_EQ(names, QStringList({kObs, kTwitch, kKick, kUltra}));
    EXPECT_EQ(combo->currentText(), kObs);
    EXPECT_FALSE(combo->isEditable());
    ASSERT_NE(find<QPlainTextEdit>("preset_info"), nullptr);
    ASSERT_NE(find<QPushButton>("apply_preset_btn"), nullptr);
    EXPECT_EQ(app->apply_preset_btn->text(), QStringLiteral("Apply Preset"));
    EXPECT_EQ(app->preset_info->toPlainText(),
              QStringLiteral("Preset: OBS (Balanced 30MB)\n\nSettings:\n- target_mb: 30.0\n"
                             "- audio_kbps: 192\n- two_pass: True\n- res: Keep"));
}

TEST_F(PresetsTest, EachPickShowsItsDescriptionLineForLine) {
    // The OBS preset comes last because the window starts on it. Picked first, it would change
    // nothing, and a description that is never rewritten could go unnoticed.
    const struct {
        QString name;
        QStringList settings;
    } cases[] = {
        {kTwitch,
         {"- target_mb: 15.0", "- audio_kbps: 128", "- two_pass: True", "- res: 1280x720"}},
        {kKick, {"- target_mb: 12.0", "- audio_kbps: 128", "- two_pass: True", "- res: 1280x720"}},
        {kUltra,
         {"- use_target: False", "- video_kbps: 8200", "- audio_kbps: 192", "- two_pass: True",
          "- res: Keep"}},
        {kObs, {"- target_mb: 30.0", "- audio_kbps: 192", "- two_pass: True", "- res: Keep"}},
    };
    // A widget on a hidden tab does not get the keyboard focus, which `pick` relies on.
    app->nb->setCurrentWidget(app->tab_presets);
    for (const auto& c : cases) {
        pick(app->preset_combo, c.name);
        // The empty entry becomes the blank line between the name and "Settings:" once the list is
        // joined.
        const QStringList want = QStringList({"Preset: " + c.name, "", "Settings:"}) + c.settings;
        EXPECT_EQ(app->preset_info->toPlainText(), want.join(QLatin1Char('\n')));
    }
}

TEST_F(PresetsTest, AnUnknownNameHasOnlyTheHeadLines) {
    // A name without a preset still gets the head of the text, with no setting lines and no
    // trailing line break.
    EXPECT_EQ(preset_description("Nope"), "Preset: Nope\n\nSettings:");
    EXPECT_EQ(find_preset("obs (balanced 30mb)"), nullptr);
}

TEST_F(PresetsTest, ApplyingSetsTheFormAsTheTableSays) {
    // "7777" and "25" are not preset values but what the loop types in beforehand. They are
    // expected back where a preset leaves the field alone: the three target presets keep the video
    // bitrate, and the Ultra preset keeps the target.
    const struct {
        QString name;
        bool keep;
        const char* res;
        bool target_mode;
        const char* target;
        const char* video;
        const char* audio;
    } cases[] = {
        {kTwitch, false, "1280x720", true, "15.0", "7777", "128"},
        {kKick, false, "1280x720", true, "12.0", "7777", "128"},
        {kUltra, true, "Keep", false, "25", "8200", "192"},
        {kObs, true, "Keep", true, "30.0", "7777", "192"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Needed in every round, because applying the previous preset has switched to the Convert
        // tab.
        app->nb->setCurrentWidget(app->tab_presets);
        // A form unlike every preset, so that each change shows.
        app->keep_res_var->setChecked(true);
        app->use_target_var->setChecked(true);
        app->target_entry->setText("25");
        app->vbit_entry->setText("7777");
        app->abit_entry->setText("64");
        app->twopass_var->setChecked(false);
        app->rowmt_var->setChecked(false);
        app->output_var->setText("mine.webm");
        app->log_text->clear();

        pick(app->preset_combo, c.name);
        // Typed after the pick, which would overwrite it. Applying must take its values from the
        // drop-down and leave this text as it is.
        app->preset_info->setPlainText("typed by the user");
        QTest::mouseClick(app->apply_preset_btn, Qt::LeftButton);

        EXPECT_EQ(app->nb->currentWidget(), app->tab_convert);
        EXPECT_EQ(app->keep_res_var->isChecked(), c.keep);
        EXPECT_EQ(app->res_combo->currentText(), QString::fromUtf8(c.res));
        // The fields are enabled by their boxes: the size list when Keep is off, the target when
        // target mode is on, the video bitrate when it is off.
        EXPECT_EQ(app->res_combo->isEnabled(), !c.keep);
        EXPECT_EQ(app->use_target_var->isChecked(), c.target_mode);
        EXPECT_EQ(app->target_entry->text(), QString::fromUtf8(c.target));
        EXPECT_EQ(app->target_entry->isEnabled(), c.target_mode);
        EXPECT_EQ(app->vbit_entry->text(), QString::fromUtf8(c.video));
        EXPECT_EQ(app->vbit_entry->isEnabled(), !c.target_mode);
        EXPECT_EQ(app->abit_entry->text(), QString::fromUtf8(c.audio));
        EXPECT_TRUE(app->twopass_var->isChecked());
        // Presets do not touch the row-mt box or the output name, so the values set above survive.
        EXPECT_FALSE(app->rowmt_var->isChecked());
        EXPECT_EQ(app->speed_spin->text(), QStringLiteral("1"));
        EXPECT_EQ(app->output_var->text(), QStringLiteral("mine.webm"));
        EXPECT_EQ(app->preset_info->toPlainText(), QStringLiteral("typed by the user"));
        EXPECT_EQ(log_lines(), QStringList({"Applied preset: " + c.name}));
    }
}

TEST_F(PresetsTest, ApplyingTwiceLogsTwiceAndChangesNothingMore) {
    pick(app->preset_combo, kKick);
    app->_apply_preset();
    const QString target = app->target_entry->text();
    const QString res = app->res_combo->currentText();
    app->_apply_preset();
    EXPECT_EQ(app->target_entry->text(), target);
    EXPECT_EQ(app->res_combo->currentText(), res);
    // QStringList(2, text) is a list of the same line twice: the second apply is logged although
    // it alters no field.
    EXPECT_EQ(log_lines(), QStringList(2, "Applied preset: " + kKick));
}

}  // namespace
}  // namespace tarvo::test
