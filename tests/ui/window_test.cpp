/*
 * Checks the main window's look and behaviour: sizes, tabs, object names, fonts, colours, focus
 * frames, icon, layout and closing. Widgets are reached through the window's members or by object
 * name or text, then judged by palette and font, or by single pixels of a grab or of an image the
 * style draws. Style settings are applied lazily and layouts run from the event loop, so tests
 * polish a widget or let events run before they measure it. Each test gets a fresh window from the
 * fixture and may resize or disable things freely.
 */
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "ui/constants.h"
#include "ui/speed_spin_box.h"
#include "ui/theme.h"
#include "ui_fixture.h"

namespace tarvo::test {
namespace {

// Turns a theme colour constant into a QColor. The length is passed because a string_view need not
// end in a null character.
QColor hex(std::string_view text) {
    return QColor(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

// Searches all descendants, including those on tabs that are not in front, for an exact match of
// the text. It gives the first match or nullptr, so callers assert on the result before using it.
QLabel* label_with_text(const QWidget& root, const QString& text) {
    for (QLabel* label : root.findChildren<QLabel*>()) {
        if (label->text() == text) return label;
    }
    return nullptr;
}

// A button or check box drawn by the window's style in the given state, without moving a
// pointer or the focus.
QStyleOptionButton button_option(QWidget* widget) {
    // initFrom() takes over the widget's rectangle, palette and present state but knows nothing of
    // a button's text. The text is added by hand because the style needs it to place the label and
    // its focus frame. The widget must be a QAbstractButton, or the cast gives null.
    QStyleOptionButton option;
    option.initFrom(widget);
    option.text = qobject_cast<QAbstractButton*>(widget)->text();
    return option;
}

QImage drawn_as(QWidget* widget, QStyle::ControlElement element, QStyle::State state) {
    QStyleOptionButton option = button_option(widget);
    // The extra flags are added to the widget's own state, so a test can ask for hover or focus
    // while enabled and similar flags stay as they are.
    option.state |= state;
    QImage image(widget->size(), QImage::Format_ARGB32);
    // Pixels the style leaves alone keep alpha 0 and so cannot be mistaken for an opaque theme
    // colour. The image has the widget's size, so positions in it are positions in the widget.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    widget->style()->drawControl(element, &option, &painter, widget);
    return image;
}

using WindowTest = UiTest;

TEST_F(WindowTest, OpensWithTitleSizeStatusAndConverterInFront) {
    EXPECT_EQ(app->windowTitle(), QStringLiteral("Tarvo Studio - Alvenna"));
    EXPECT_EQ(app->size(), QSize(1100, 760));
    EXPECT_EQ(app->minimumSize(), QSize(980, 680));
    // QWIDGETSIZE_MAX is Qt's value for "no maximum", so the window can be enlarged freely.
    EXPECT_EQ(app->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    auto* status = find<QLabel>("status_var");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), QStringLiteral("Ready"));

    auto* nb = find<QTabWidget>("nb");
    ASSERT_NE(nb, nullptr);
    // Fatal, because widget() gives null for a missing tab and the lines below use its result
    // directly.
    ASSERT_EQ(nb->count(), 5);
    EXPECT_EQ(nb->tabText(0), QStringLiteral("Converter"));
    EXPECT_EQ(nb->tabText(1), QStringLiteral("Presets"));
    EXPECT_EQ(nb->tabText(2), QStringLiteral("Advanced"));
    EXPECT_EQ(nb->tabText(3), QStringLiteral("Queue"));
    EXPECT_EQ(nb->tabText(4), QStringLiteral("Look"));
    EXPECT_EQ(nb->widget(0)->objectName(), QStringLiteral("tab_convert"));
    EXPECT_EQ(nb->widget(1)->objectName(), QStringLiteral("tab_presets"));
    EXPECT_EQ(nb->widget(2)->objectName(), QStringLiteral("tab_advanced"));
    EXPECT_EQ(nb->widget(3)->objectName(), QStringLiteral("tab_queue"));
    EXPECT_EQ(nb->widget(4)->objectName(), QStringLiteral("tab_look"));
    EXPECT_EQ(nb->currentWidget()->objectName(), QStringLiteral("tab_convert"));
}

TEST_F(WindowTest, GivesWayDownToTheMinimumSizeButNoFurther) {
    app->resize(980, 680);
    QTRY_COMPARE(app->size(), QSize(980, 680));
    app->resize(700, 500);
    // A fixed wait, since the expected size already holds before the request is handled:
    // QTRY_COMPARE would pass at once without giving the window a chance to shrink.
    QTest::qWait(50);
    EXPECT_EQ(app->size(), QSize(980, 680));
}

// At the smallest size the transparency note gives way: the chosen file's name stays whole.
TEST_F(WindowTest, AtTheMinimumSizeTheAlphaNoteLeavesTheInputFieldWhole) {
    app->resize(980, 680);
    QTRY_COMPARE(app->size(), QSize(980, 680));
    app->input_var->setText(QStringLiteral("/clips/a fairly long folder name/follower_alert.mp4"));
    // The note is set by hand, so this tests the layout alone and needs neither a clip nor
    // ffprobe.
    app->alpha_info->setText(
        QStringLiteral("Alpha: none (yuv444p16le), the output will be opaque"));
    app->alpha_info->show();
    // Lets the layout place the newly shown note before its geometry is read.
    QApplication::processEvents();
    const QRect field = app->input_var->geometry();
    const QRect note = app->alpha_info->geometry();
    ASSERT_TRUE(app->alpha_info->isVisible());
    // QRect::right() is the last pixel inside the field, so a note starting at or beyond it does
    // not cover the file name.
    EXPECT_GE(note.left(), field.right()) << "the note is drawn over the field";
    EXPECT_LE(note.right(), app->alpha_info->parentWidget()->width());
}

TEST_F(WindowTest, EveryNamedWidgetCarriesItsObjectName) {
    // Lookup needs both the name and the type to match, so a widget that keeps its name but
    // changes to an unrelated class fails here too.
    for (const char* name :
         {"input_var", "output_var", "folder_var", "target_var", "vbit_var", "abit_var"}) {
        EXPECT_NE(find<QLineEdit>(name), nullptr) << name;
    }
    for (const char* name : {"keep_res_var", "use_target_var", "twopass_var", "rowmt_var"}) {
        EXPECT_NE(find<QCheckBox>(name), nullptr) << name;
    }
    for (const char* name :
         {"browse_input_btn", "browse_folder_btn", "preview_btn", "calculate_btn", "start_btn",
          "stop_btn", "queue_add_btn", "queue_remove_btn", "queue_clear_btn", "queue_start_btn",
          "queue_stop_btn"}) {
        EXPECT_NE(find<QPushButton>(name), nullptr) << name;
    }
    EXPECT_NE(find<QAbstractItemView>("queue_view"), nullptr);
    // Some object names differ from the member names: "res_choice" is res_combo and "target_var"
    // is target_entry. These checks tie both ways of reaching a widget to the same object.
    EXPECT_EQ(find<QComboBox>("res_choice"), app->res_combo);
    EXPECT_EQ(find<QSpinBox>("speed_var"), app->speed_spin);
    EXPECT_EQ(find<QPlainTextEdit>("log_text"), app->log_text);
    EXPECT_EQ(find<QLineEdit>("target_var"), app->target_entry);
    EXPECT_EQ(find<QLineEdit>("vbit_var"), app->vbit_entry);
    EXPECT_EQ(find<QLineEdit>("abit_var"), app->abit_entry);
}

TEST_F(WindowTest, BannerAndAdvancedPageShowTheirLinesInTheirStyles) {
    const struct {
        const char* text;
        const char* style;  // nullptr: the default label look
    } lines[] = {
        {"Tarvo Studio", STYLE_TITLE},
        {"Alvenna  \u2022  VP9 + Alpha + Opus", STYLE_SUB},
        {"\u00a9 2026 Alvenna. All rights reserved.", STYLE_SMALL},
        {"Advanced Settings", STYLE_SUB},
        {"(These are already wired into encoding)", STYLE_SMALL},
        {"Tip: Most controls are on the Converter tab.", nullptr},
        {"You can extend this tab later (CRF, tile-columns, sharpness, etc.).", nullptr},
    };
    for (const auto& line : lines) {
        QLabel* label = label_with_text(*app, QString::fromUtf8(line.text));
        ASSERT_NE(label, nullptr) << line.text;
        // A nullptr style becomes a null QString, and a property that was never set reads as an
        // empty one. Qt treats the two as equal, so the last two lines pass only without a style.
        EXPECT_EQ(label->property("tvStyle").toString(), QString::fromLatin1(line.style))
            << line.text;
    }
    QLabel* advanced = label_with_text(*app, QStringLiteral("Advanced Settings"));
    // The search above covers the whole window, so this is what shows that the heading sits on the
    // Advanced page.
    EXPECT_TRUE(app->tab_advanced->isAncestorOf(advanced));
}

TEST_F(WindowTest, StylesSetFontsAndColours) {
    const QString family = ui_font_family();
    const struct {
        QWidget* widget;
        int points;
        bool bold;
        std::string_view background;
        std::string_view text;
    } cases[] = {
        {label_with_text(*app, QStringLiteral("Tarvo Studio")), 18, true, COLOR_BG, COLOR_ACCENT},
        {label_with_text(*app, QStringLiteral("Advanced Settings")), 11, false, COLOR_BG,
         COLOR_ACCENT},
        {label_with_text(*app, QStringLiteral("(These are already wired into encoding)")), 9, false,
         COLOR_BG, COLOR_ACCENT},
        {label_with_text(*app, QStringLiteral("Input file:")), 10, false, COLOR_BG,
         COLOR_TEXT_LIGHT},
        {app->status_var, 9, true, COLOR_ACCENT, COLOR_TEXT_DARK},
        {app->start_btn, 9, true, COLOR_ACCENT, COLOR_TEXT_DARK},
        {app->keep_res_var, 10, false, COLOR_BG, COLOR_TEXT_LIGHT},
    };
    for (const auto& c : cases) {
        // Three of the table's first four entries differ only in the label text they look up, and
        // a lookup without a match leaves nullptr here.
        ASSERT_NE(c.widget, nullptr);
        // Style sheet fonts and colours are applied when a widget is first polished, normally on
        // showing it. Widgets on a tab not yet opened would otherwise report their defaults.
        c.widget->ensurePolished();
        const QString name = c.widget->objectName();
        EXPECT_EQ(c.widget->font().family(), family) << name.toStdString();
        EXPECT_EQ(c.widget->font().pointSize(), c.points) << name.toStdString();
        EXPECT_EQ(c.widget->font().bold(), c.bold) << name.toStdString();
        // Labels, buttons and check boxes draw text with different palette roles; foregroundRole()
        // picks the one this widget uses.
        EXPECT_EQ(c.widget->palette().color(c.widget->foregroundRole()), hex(c.text))
            << name.toStdString();
        // The top right corner: a check box's indicator sits at its left.
        const QImage shot = c.widget->grab().toImage();
        EXPECT_EQ(shot.pixelColor(shot.width() - 2, 1), hex(c.background)) << name.toStdString();
    }
}

TEST_F(WindowTest, LineEditsDrawTheirTextInTheNamedApplicationFont) {
    for (QLineEdit* edit : {app->output_var, app->target_entry, app->abit_entry}) {
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->font().family(), ui_font_family()) << edit->objectName().toStdString();
        // An empty field would have no text pixels to count.
        ASSERT_FALSE(edit->text().isEmpty());
        // Some pixel of the text, whatever its anti-aliasing: far darker than the white field.
        const QImage shot = edit->grab().toImage();
        int dark = 0;
        for (int y = 0; y < shot.height(); ++y) {
            // qGray() runs from 0 for black to 255 for white, so each pixel below 96 adds one to
            // the count.
            for (int x = 0; x < shot.width(); ++x) dark += qGray(shot.pixel(x, y)) < 96;
        }
        EXPECT_GT(dark, 10) << edit->objectName().toStdString() << " shows no text";
    }
}

TEST_F(WindowTest, DisabledButtonAndCheckBoxTakeTheirDisabledColours) {
    // Stop is disabled at start.
    EXPECT_EQ(app->stop_btn->grab().toImage().pixelColor(1, 1), QColor(0x9c, 0x8f, 0x6a));
    // The Disabled group is named explicitly, so this reads the disabled colour and not the one
    // for active widgets.
    EXPECT_EQ(app->stop_btn->palette().color(QPalette::Disabled, QPalette::ButtonText),
              QColor(0x40, 0x40, 0x40));
    app->rowmt_var->setEnabled(false);
    // Applies the style now, as the palette is read without the box having to be painted.
    app->rowmt_var->ensurePolished();
    EXPECT_EQ(app->rowmt_var->palette().color(QPalette::Disabled, QPalette::WindowText),
              QColor(0xb0, 0xb0, 0xb0));
}

TEST_F(WindowTest, ACheckBoxIndicatorShowsOnTheDarkBackgroundTickedOrNot) {
    QCheckBox* box = app->rowmt_var;
    // Sets the tick, asks the style where the indicator lies, and cuts that rectangle out of a
    // grab of the whole box. Positions in the result therefore count from the indicator's own
    // corner.
    const auto indicator_shot = [box](bool checked) {
        box->setChecked(checked);
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect rect = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        return box->grab().toImage().copy(rect);
    };
    // Counts exact matches only; blended pixels at the edge of a tick are left out, which is why
    // the ticked case asks for just more than 4.
    const auto count = [](const QImage& image, const QColor& colour) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) == colour;
        }
        return n;
    };
    const QImage unticked = indicator_shot(false);
    ASSERT_FALSE(unticked.isNull());
    // A light frame around a box in the log's dark colour, with no tick in it.
    EXPECT_EQ(unticked.pixelColor(0, unticked.height() / 2), hex(COLOR_LOG_FG));
    EXPECT_EQ(unticked.pixelColor(unticked.width() / 2, unticked.height() / 2), hex(COLOR_LOG_BG));
    // The tick's colour must be absent here, or finding it after ticking would prove nothing.
    EXPECT_EQ(count(unticked, hex(COLOR_TEXT_LIGHT)), 0);
    const QImage ticked = indicator_shot(true);
    EXPECT_EQ(ticked.pixelColor(0, ticked.height() / 2), hex(COLOR_LOG_FG));
    EXPECT_GT(count(ticked, hex(COLOR_TEXT_LIGHT)), 4) << "the tick is drawn";
}

TEST_F(WindowTest, ButtonsAndIndicatorsAnswerTheMouse) {
    const struct {
        QWidget* widget;
        QStyle::ControlElement element;
        QPoint at;  // a pixel of the button's face, or of the indicator's frame
        QColor resting;
        QColor hovered;
    } cases[] = {
        {app->start_btn,
         QStyle::CE_PushButton,
         {1, 1},
         hex(COLOR_ACCENT),
         QColor(0xd6, 0xc3, 0x8a)},
        {app->rowmt_var, QStyle::CE_CheckBox, {0, 8}, hex(COLOR_LOG_FG), hex(COLOR_ACCENT)},
    };
    for (const auto& c : cases) {
        const QString name = c.widget->objectName();
        // The resting colour is checked as well, so a widget painted permanently in its hover
        // colour fails.
        EXPECT_EQ(drawn_as(c.widget, c.element, {}).pixelColor(c.at), c.resting)
            << name.toStdString();
        EXPECT_EQ(drawn_as(c.widget, c.element, QStyle::State_MouseOver).pixelColor(c.at),
                  c.hovered)
            << name.toStdString();
    }
}

TEST_F(WindowTest, KeyboardFocusIsFramedAndAClickLeavesNoFrame) {
    QCheckBox* box = app->rowmt_var;
    const QStyleOptionButton box_option = button_option(box);
    // The focus frame of a check box goes around its text, not its indicator. The style works out
    // the place from the option's text, which is why button_option() must have filled it in.
    const QRect around_text =
        box->style()->subElementRect(QStyle::SE_CheckBoxFocusRect, &box_option, box);
    const struct {
        QWidget* widget;
        QStyle::ControlElement element;
        QPoint at;  // a pixel of the focus frame
        QColor frame;
    } cases[] = {
        {app->start_btn,
         QStyle::CE_PushButton,
         {4, app->start_btn->height() / 2},
         hex(COLOR_TEXT_DARK)},
        {box,
         QStyle::CE_CheckBox,
         {around_text.left(), around_text.center().y()},
         hex(COLOR_ACCENT)},
    };
    // The style should draw the frame only when both flags are set: focus alone is what a mouse
    // click leaves behind.
    const QStyle::State keyboard = QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
    for (const auto& c : cases) {
        const std::string name = c.widget->objectName().toStdString();
        EXPECT_EQ(drawn_as(c.widget, c.element, keyboard).pixelColor(c.at), c.frame) << name;
        // The same pixel without the keyboard flag. If the frame's colour showed here, a click
        // would leave a frame.
        EXPECT_NE(drawn_as(c.widget, c.element, QStyle::State_HasFocus).pixelColor(c.at), c.frame)
            << name;
        EXPECT_NE(drawn_as(c.widget, c.element, {}).pixelColor(c.at), c.frame) << name;
    }

    // A click leaves the window without the mark the style reads; a press of Tab sets it.
    app->activateWindow();
    // Focus changes and Tab handling depend on the window being active, so nothing below is
    // meaningful before that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.get()));
    app->input_var->setFocus(Qt::MouseFocusReason);
    // initFrom() copies the window's keyboard focus mark into the option's state, so this reads
    // what a style would be given when painting the widget.
    const auto keyboard_mark = [](QWidget* widget) {
        QStyleOption option;
        option.initFrom(widget);
        return static_cast<bool>(option.state & QStyle::State_KeyboardFocusChange);
    };
    EXPECT_FALSE(keyboard_mark(app->input_var));
    QTest::keyClick(app->input_var, Qt::Key_Tab);
    // Tab has moved the focus, so the mark is read from whichever widget holds it now.
    EXPECT_TRUE(keyboard_mark(QApplication::focusWidget()));
}

TEST_F(WindowTest, DialogsOverTheWindowKeepThePlainLook) {
    // A box opened from a page: a window of its own, so it keeps the plain theme even though
    // its parent is one of the window's frames.
    QMessageBox box(QMessageBox::Information, QStringLiteral("Done"), QStringLiteral("Finished"),
                    QMessageBox::Ok, app->tab_convert);
    // The box is never shown, so it, its label and its button are each polished by hand before
    // their fonts and colours are read.
    box.ensurePolished();
    QLabel* text = label_with_text(box, QStringLiteral("Finished"));
    ASSERT_NE(text, nullptr);
    text->ensurePolished();
    // The window's plain labels use 10 points, so 9 shows that its style did not reach the box.
    EXPECT_EQ(text->font().pointSize(), 9);
    EXPECT_NE(text->palette().color(text->foregroundRole()), hex(COLOR_TEXT_LIGHT));
    auto* ok = qobject_cast<QPushButton*>(box.button(QMessageBox::Ok));
    ASSERT_NE(ok, nullptr);
    ok->ensurePolished();
    EXPECT_FALSE(ok->font().bold());
    // Near the top edge and halfway across, the pixel belongs to the button's face and not to its
    // caption.
    EXPECT_NE(ok->grab().toImage().pixelColor(ok->width() / 2, 2), hex(COLOR_ACCENT));
}

TEST_F(WindowTest, WindowShowsTheProgramIcon) {
    const QIcon icon = app->windowIcon();
    ASSERT_FALSE(icon.isNull());
    const QImage image = icon.pixmap(QSize(128, 128)).toImage();
    // A QIcon may return a pixmap smaller than the one asked for, and the fixed positions below
    // are right only at 128 by 128.
    ASSERT_EQ(image.size(), QSize(128, 128));
    // The corner is fully transparent, so the icon's shape does not fill its square.
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(image.pixelColor(8, 64), hex(COLOR_BG));
    EXPECT_EQ(image.pixelColor(62, 64), hex(COLOR_ACCENT));
    // The checker behind the triangle: both of its shades.
    EXPECT_EQ(image.pixelColor(20, 52), QColor(0x1d, 0x4a, 0x43));
    EXPECT_EQ(image.pixelColor(20, 60), hex(COLOR_LOG_BG));
}

TEST_F(WindowTest, LogViewHasConsoleColoursMonospaceFontAndAWhiteCaret) {
    QPlainTextEdit* log = app->log_text;
    EXPECT_EQ(log->font().family(), mono_font_family());
    EXPECT_EQ(log->font().pointSize(), 9);
    EXPECT_EQ(log->palette().color(QPalette::Text), hex(COLOR_LOG_FG));
    // Taken from the viewport, because the corner of the whole widget would show its frame.
    EXPECT_EQ(log->viewport()->grab().toImage().pixelColor(2, 2), hex(COLOR_LOG_BG));
    log->setFocus();
    // The caret is drawn only while the view has the focus.
    QTRY_VERIFY(log->hasFocus());
    // cursorRect() is in viewport coordinates, the same as the grab. As a lambda it lets
    // QTRY_COMPARE take a new picture at each attempt until the caret is in its visible phase.
    const auto caret_pixel = [log] {
        const QRect caret = log->cursorRect();
        return log->viewport()->grab().toImage().pixelColor(caret.left(), caret.center().y());
    };
    // The caret blinks; it must show white at some point.
    QTRY_COMPARE(caret_pixel(), hex(COLOR_TEXT_LIGHT));
}

TEST_F(WindowTest, StatusBarSpansTheWholeWidthAtTheBottom) {
    QStatusBar* bar = app->statusBar();
    ASSERT_TRUE(bar->isAncestorOf(app->status_var));
    EXPECT_EQ(bar->geometry().left(), 0);
    EXPECT_EQ(bar->width(), app->width());
    // QRect::bottom() is the last row inside the rectangle: in a window 760 high the bar must end
    // at row 759.
    EXPECT_EQ(bar->geometry().bottom(), app->height() - 1);
    // The mask drops the vertical part of the alignment, which is not tested.
    EXPECT_EQ(app->status_var->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    // The outer frame's 12 px margin stays around the notebook, above the bar.
    const QPoint nb_origin = app->nb->mapTo(app.get(), QPoint(0, 0));
    EXPECT_EQ(nb_origin.x(), 12);
    // Mapping y = height() gives the first row below the notebook; 12 more must land exactly on
    // the bar's top.
    EXPECT_EQ(app->nb->mapTo(app.get(), QPoint(0, app->nb->height())).y() + 12, bar->y());
}

TEST_F(WindowTest, OnlyTheLogRowTakesExtraHeight) {
    const int log_height = app->log_text->height();
    const QPoint start_at = app->start_btn->mapTo(app.get(), QPoint(0, 0));
    app->resize(app->width(), app->height() + 100);
    // All 100 extra pixels must go to the log, and the wait gives the layout time to hand them
    // out.
    QTRY_COMPARE(app->log_text->height(), log_height + 100);
    // An unmoved Start button shows that nothing above it has grown.
    EXPECT_EQ(app->start_btn->mapTo(app.get(), QPoint(0, 0)), start_at);
}

TEST_F(WindowTest, ClosingTheWindowEndsTheEventLoop) {
    // The zero timer fires once exec() is running. Closing the window before that would leave no
    // loop to end.
    QTimer::singleShot(0, app.get(), [this] { app->close(); });
    // A loop that does not end fails the test instead of stalling it.
    QTimer guard;
    // The exit code tells the two endings apart: closing the last window makes Qt quit with 0,
    // while the guard ends the loop with 1 after 10 seconds.
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(10000);
    EXPECT_EQ(QApplication::exec(), 0);
}

}  // namespace
}  // namespace tarvo::test
