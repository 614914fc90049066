/*
 * Drives the form's widgets as a user would, with clicks and keys, and checks what they show and
 * which are enabled. No conversion is started. The tests cover the starting values, the two check
 * boxes that switch other fields on and off, and the speed box, which keeps whatever was typed and
 * makes a number of it only when stepped.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include "ui/speed_spin_box.h"
#include "ui_fixture.h"

namespace tarvo::test {
namespace {

using FormTest = UiTest;

// Clicks near the left edge, where the box itself is drawn. A click in the middle of a wide widget
// could land beyond the label, where Qt does not count it.
void click(QCheckBox* box) {
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
}

// The enabled states follow from the ticks: with "use target" on, the target field is open and the
// fixed bitrate closed, and with "keep resolution" on, the list is closed.
TEST_F(FormTest, StartsWithTheDefaultValues) {
    EXPECT_EQ(app->input_var->text(), QString());
    EXPECT_EQ(app->output_var->text(), QStringLiteral("output.webm"));
    EXPECT_EQ(app->folder_var->text(), QString());
    EXPECT_TRUE(app->keep_res_var->isChecked());
    EXPECT_EQ(app->res_combo->currentText(), QStringLiteral("Keep"));
    EXPECT_FALSE(app->res_combo->isEnabled());
    EXPECT_FALSE(app->res_combo->isEditable());
    EXPECT_EQ(app->speed_spin->value(), 1);
    EXPECT_EQ(app->speed_spin->text(), QStringLiteral("1"));
    EXPECT_TRUE(app->use_target_var->isChecked());
    EXPECT_EQ(app->target_entry->text(), QStringLiteral("30"));
    EXPECT_TRUE(app->target_entry->isEnabled());
    EXPECT_EQ(app->vbit_entry->text(), QStringLiteral("8200"));
    EXPECT_FALSE(app->vbit_entry->isEnabled());
    EXPECT_EQ(app->abit_entry->text(), QStringLiteral("192"));
    EXPECT_TRUE(app->twopass_var->isChecked());
    EXPECT_TRUE(app->rowmt_var->isChecked());
    EXPECT_TRUE(app->start_btn->isEnabled());
    EXPECT_FALSE(app->stop_btn->isEnabled());
    EXPECT_TRUE(app->log_text->toPlainText().isEmpty());
    EXPECT_FALSE(app->log_text->isReadOnly());
    // The type is spelled out because the widgets are of different classes, from which the
    // compiler could not deduce one common pointer type.
    for (QWidget* always : std::initializer_list<QWidget*>{
             app->abit_entry, app->speed_spin, app->output_var, app->folder_var, app->twopass_var,
             app->rowmt_var, app->preview_btn, app->calculate_btn}) {
        EXPECT_TRUE(always->isEnabled()) << always->objectName().toStdString();
    }
}

// The labels are compared as exact text and in order, since the pick is read back by its label.
TEST_F(FormTest, ResolutionListHoldsTheSevenLabelsInOrder) {
    QStringList items;
    for (int i = 0; i < app->res_combo->count(); ++i) items << app->res_combo->itemText(i);
    EXPECT_EQ(items, QStringList({"Keep", "1920x1080", "1280x720", "800x450", "720x405", "600x600",
                                  "480x270"}));
}

// Ticking the box puts the list back to "Keep". The third click shows that the earlier 1280x720 is
// gone for good and does not return when the list opens again.
TEST_F(FormTest, KeepBoxEnablesThePickAndForgetsItWhenTickedAgain) {
    click(app->keep_res_var);
    ASSERT_FALSE(app->keep_res_var->isChecked());
    EXPECT_TRUE(app->res_combo->isEnabled());
    EXPECT_EQ(app->res_combo->currentText(), QStringLiteral("Keep"));

    app->res_combo->setCurrentText(QStringLiteral("1280x720"));
    click(app->keep_res_var);
    EXPECT_FALSE(app->res_combo->isEnabled());
    EXPECT_EQ(app->res_combo->currentText(), QStringLiteral("Keep"));

    click(app->keep_res_var);
    EXPECT_TRUE(app->res_combo->isEnabled());
    EXPECT_EQ(app->res_combo->currentText(), QStringLiteral("Keep"));
}

// Only the enabled state moves between the two fields. The target is changed to 25 first, so that
// a reset to the default 30 would show.
TEST_F(FormTest, TargetBoxSwitchesBetweenTheTwoBitrateFieldsKeepingTheirTexts) {
    app->target_entry->setText(QStringLiteral("25"));
    click(app->use_target_var);
    EXPECT_TRUE(app->vbit_entry->isEnabled());
    EXPECT_FALSE(app->target_entry->isEnabled());
    EXPECT_EQ(app->target_entry->text(), QStringLiteral("25"));
    EXPECT_EQ(app->vbit_entry->text(), QStringLiteral("8200"));

    click(app->use_target_var);
    EXPECT_FALSE(app->vbit_entry->isEnabled());
    EXPECT_TRUE(app->target_entry->isEnabled());
    EXPECT_EQ(app->target_entry->text(), QStringLiteral("25"));
    // The program may still write a disabled field.
    app->vbit_entry->setText(QStringLiteral("4000"));
    EXPECT_EQ(app->vbit_entry->text(), QStringLiteral("4000"));
}

// Types `text` over the spin box's content.
void type_into(QSpinBox* spin, const QString& text) {
    // Focus comes first, then the old text is selected and deleted, so an empty `text` leaves the
    // box empty. Real key presses are used because they pass through the box's own filtering of
    // input, which setting the text would skip.
    spin->setFocus();
    QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(spin, Qt::Key_Backspace);
    if (!text.isEmpty()) QTest::keyClicks(spin, text);
}

// A plain spin box refuses letters and corrects its text on Enter or when it loses focus. This one
// must keep even an empty text, "abc" and the blanks around " -2 ", so each event that could
// trigger a correction is tried in turn.
TEST_F(FormTest, SpeedKeepsTypedTextThroughEnterFocusLossAndPageSwitch) {
    for (const QString& typed :
         {QStringLiteral("12"), QStringLiteral("3.7"), QString(), QStringLiteral("abc"),
          QStringLiteral(" -2 "), QStringLiteral("99999999999999999999999")}) {
        type_into(app->speed_spin, typed);
        EXPECT_EQ(app->speed_spin->text(), typed);
        QTest::keyClick(app->speed_spin, Qt::Key_Return);
        EXPECT_EQ(app->speed_spin->text(), typed);
        app->output_var->setFocus();
        // Waits until the focus has really moved, as the text is to be checked after the loss, not
        // before it.
        QTRY_VERIFY(!app->speed_spin->hasFocus());
        EXPECT_EQ(app->speed_spin->text(), typed);
        app->nb->setCurrentWidget(app->tab_advanced);
        app->nb->setCurrentWidget(app->tab_convert);
        EXPECT_EQ(app->speed_spin->text(), typed);
    }
}

// The typed text is read as a whole number with its decimals cut, the step is added, and the
// result is held within 0 to 8. So "3.7" goes by 3 to 4, "-0.5" by 0 to 1, and "12" one down is
// 11, which is held at 8. The sign of `steps` picks the arrow key.
TEST_F(FormTest, SpeedArrowsStepFromTheTypedNumberWithinZeroToEight) {
    const struct {
        const char* typed;
        int steps;
        const char* shown;
    } cases[] = {
        {"1", 20, "8"},
        {"1", -5, "0"},
        {"3.7", 1, "4"},
        {"-0.5", 1, "1"},
        {"12", -1, "8"},
        {"5", 2, "7"},
        {"99999999999999999999999", -1, "8"},
    };
    for (const auto& c : cases) {
        type_into(app->speed_spin, QString::fromLatin1(c.typed));
        for (int i = 0; i < std::abs(c.steps); ++i) {
            QTest::keyClick(app->speed_spin, c.steps > 0 ? Qt::Key_Up : Qt::Key_Down);
        }
        EXPECT_EQ(app->speed_spin->text(), QString::fromLatin1(c.shown)) << c.typed;
        // Before the step the text and the value may differ; after it they must agree.
        EXPECT_EQ(app->speed_spin->value(), QString::fromLatin1(c.shown).toInt()) << c.typed;
    }
}

TEST_F(FormTest, SpeedIsWrittenInPlainDigitsWhateverTheLocale) {
    // Locales whose numbers Qt writes in digits of their own by default.
    for (const QLocale& locale :
         {QLocale(QLocale::Arabic, QLocale::Egypt), QLocale(QLocale::Persian, QLocale::Iran),
          QLocale(QLocale::Bengali, QLocale::Bangladesh), QLocale(QLocale::Marathi)}) {
        // The text is checked three times, as it is rewritten in three ways: by the change of
        // locale, by setting a value and by an arrow key.
        app->speed_spin->setLocale(locale);
        EXPECT_EQ(app->speed_spin->text(), QStringLiteral("1")) << locale.name().toStdString();
        app->speed_spin->setValue(3);
        EXPECT_EQ(app->speed_spin->text(), QStringLiteral("3")) << locale.name().toStdString();
        QTest::keyClick(app->speed_spin, Qt::Key_Up);
        EXPECT_EQ(app->speed_spin->text(), QStringLiteral("4")) << locale.name().toStdString();
        // Back to 1, which the first check of the next locale expects.
        app->speed_spin->setValue(1);
    }
}

// Steps by direct calls from the very ends; a wrapping box would go from 8 to 0 and from 0 to 8.
TEST_F(FormTest, SpeedStopsAtEitherEndWithoutWrapping) {
    app->speed_spin->setValue(8);
    app->speed_spin->stepUp();
    EXPECT_EQ(app->speed_spin->text(), QStringLiteral("8"));
    app->speed_spin->setValue(0);
    app->speed_spin->stepDown();
    EXPECT_EQ(app->speed_spin->text(), QStringLiteral("0"));
}

}  // namespace
}  // namespace tarvo::test
