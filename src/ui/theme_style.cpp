/*
 * Gives widgets inside a "Main" frame their look in two stages. Polishing sets a widget's font and
 * palette; later requests for measures and drawing check again whether the widget is themed, and
 * go to the Fusion base if it is not. Both stages depend on the tvStyle property and the chain of
 * parents, so a widget needs its name and its place before it is polished. Status labels and
 * status bars are themed wherever they stand. Measures and drawing share the same constants, which
 * keeps the painted parts inside the room reserved for them.
 */
#include "ui/theme_style.h"

#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleOption>
#include <algorithm>

#include "ui/constants.h"
#include "ui/theme.h"

namespace tarvo {
namespace {

// A check box's indicator: a 13 px box inside a 1 px frame, 6 px before its text.
constexpr int kIndicatorSize = 15;
constexpr int kIndicatorSpacing = 6;
// Room around a push button's text, on every side.
constexpr int kButtonPadding = 8;
// The status texts: 8 px above and below, 12 px beside.
constexpr int kStatusPadding = 8;
constexpr int kStatusSideRoom = 12;

// The theme's colours, each turned into a QColor once: the program's constants, and the
// shades of the buttons' and check boxes' other states.
struct Colours {
    QColor bg = colour_of(COLOR_BG);
    QColor accent = colour_of(COLOR_ACCENT);
    QColor light = colour_of(COLOR_TEXT_LIGHT);
    QColor dark = colour_of(COLOR_TEXT_DARK);
    QColor log_bg = colour_of(COLOR_LOG_BG);
    QColor log_fg = colour_of(COLOR_LOG_FG);
    QColor warn = colour_of(COLOR_WARN);
    QColor button_hover{0xd6, 0xc3, 0x8a};
    QColor button_disabled{0x9c, 0x8f, 0x6a};
    QColor button_text_disabled{0x40, 0x40, 0x40};
    QColor check_text_disabled{0xb0, 0xb0, 0xb0};
    QColor indicator_disabled{0x7a, 0x8a, 0x86};
};

// Built on the first call and kept until the program ends, so references and pointers into it,
// such as `text` in polish_label, stay valid.
const Colours& colours() {
    static const Colours theme;
    return theme;
}

QByteArray style_of(const QWidget* widget) { return widget->property("tvStyle").toByteArray(); }

// Compares the characters, not the pointers. A widget without the property gives an empty array,
// which equals none of the theme's names.
bool has_style(const QWidget* widget, const char* style) { return style_of(widget) == style; }

bool is_main_frame(const QWidget* widget) {
    // QLabel derives from QFrame, so without the second cast a label named "Main" would count as a
    // frame.
    return qobject_cast<const QFrame*>(widget) && !qobject_cast<const QLabel*>(widget) &&
           has_style(widget, STYLE_MAIN);
}

// Inside one of the window's "Main" frames, and in the same window: a dialog opened over
// the window keeps the plain look.
bool in_main_frame(const QWidget* widget) {
    if (!widget || widget->isWindow()) return false;
    for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        // Asked before the window test, so that a "Main" frame which is itself the window still
        // counts.
        if (is_main_frame(up)) return true;
        if (up->isWindow()) return false;
    }
    return false;
}

// A null widget fails the cast and gives false, so the style methods may be called without one and
// then use the base.
bool themed_button(const QWidget* widget) {
    return qobject_cast<const QPushButton*>(widget) && in_main_frame(widget);
}

bool themed_check_box(const QWidget* widget) {
    return qobject_cast<const QCheckBox*>(widget) && in_main_frame(widget);
}

QFont theme_font(int points, bool bold = false) {
    return QFont(ui_font_family(), points, bold ? QFont::Bold : QFont::Normal);
}

// Text in one colour whatever the state, over a background of another.
void set_colours(QWidget* widget, const QColor& background, const QColor& text) {
    // Starts from the widget's own palette to keep its other roles. setColor without a group sets
    // the active, inactive and disabled colours alike.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, text);
    widget->setPalette(palette);
}

void polish_label(QLabel* label) {
    const QByteArray style = style_of(label);
    // Handled before the frame test, as a status label takes its look outside a "Main" frame too.
    if (style == STYLE_STATUS) {
        label->setFont(theme_font(9, true));
        set_colours(label, colours().accent, colours().dark);
        label->setContentsMargins(kStatusSideRoom, kStatusPadding, kStatusSideRoom, kStatusPadding);
        return;
    }
    if (!in_main_frame(label)) return;
    // The look of a label with no style name, or an unknown one. The branches below replace only
    // what differs: "Warn" changes the colour and keeps the 10 point font.
    const QColor* text = &colours().light;
    QFont font = theme_font(10);
    if (style == STYLE_TITLE) {
        font = theme_font(18, true);
        text = &colours().accent;
    } else if (style == STYLE_SUB) {
        font = theme_font(11);
        text = &colours().accent;
    } else if (style == STYLE_SMALL) {
        font = theme_font(9);
        text = &colours().accent;
    } else if (style == STYLE_WARN) {
        text = &colours().warn;
    }
    label->setFont(font);
    set_colours(label, colours().bg, *text);
}

void polish_check_box(QCheckBox* box) {
    box->setFont(theme_font(10));
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, colours().bg);
    palette.setColor(QPalette::WindowText, colours().light);
    // Must follow the line above, which sets the colour for every group and would overwrite this
    // one.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, colours().check_text_disabled);
    box->setPalette(palette);
}

void polish_button(QPushButton* button) {
    button->setFont(theme_font(9, true));
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, colours().accent);
    palette.setColor(QPalette::Disabled, QPalette::Button, colours().button_disabled);
    palette.setColor(QPalette::ButtonText, colours().dark);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, colours().button_text_disabled);
    button->setPalette(palette);
}

// The way Qt's own styles show focus: once Tab has moved it in this window, never after a
// click alone.
bool shows_keyboard_focus(const QStyleOption& option) {
    return (option.state & QStyle::State_HasFocus) &&
           (option.state & QStyle::State_KeyboardFocusChange);
}

void draw_focus_frame(QPainter* painter, const QRect& around, const QColor& colour) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(colour, 1));
    painter->setBrush(Qt::NoBrush);
    // A 1 px pen without antialiasing paints one pixel beyond the given width and height. For a 20
    // x 10 area the rectangle is made 19 x 9, so its outline fills exactly 20 x 10 pixels.
    painter->drawRect(around.adjusted(0, 0, -1, -1));
    painter->restore();
}

void draw_indicator(const QStyleOption& option, QPainter* painter) {
    const bool enabled = option.state & QStyle::State_Enabled;
    // Disabled is tested first, so a disabled box does not light up under the mouse.
    const QColor& frame = !enabled                                   ? colours().indicator_disabled
                          : (option.state & QStyle::State_MouseOver) ? colours().accent
                                                                     : colours().log_fg;
    const QRectF box(option.rect.x(), option.rect.y(), kIndicatorSize, kIndicatorSize);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setBrush(colours().log_bg);
    painter->drawRoundedRect(box, 2, 2);
    painter->setPen(QPen(frame, 1));
    painter->setBrush(Qt::NoBrush);
    // The pen is centred on its path, so the path runs half a pixel inside: from 0.5 to 14.5 in a
    // 15 px box, which puts the stroke on the outermost whole pixels instead of blurring it over
    // two. The radius shrinks by the same half pixel.
    painter->drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 1.5, 1.5);
    if (option.state & QStyle::State_On) {
        // The tick, in the 13 px box's own coordinates.
        QPainterPath tick;
        tick.moveTo(2.5, 6.8);
        tick.lineTo(5.3, 9.6);
        tick.lineTo(10.6, 3.4);
        // Steps over the 1 px frame; the restore below undoes the shift.
        painter->translate(box.topLeft() + QPointF(1, 1));
        painter->setPen(QPen(colours().light, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(tick);
    }
    painter->restore();
}

}  // namespace

ThemeStyle::ThemeStyle() : QProxyStyle(QStringLiteral("Fusion")) {}

void ThemeStyle::polish(QWidget* widget) {
    // The base goes first, so that the theme's font and palette are set last and stand. They are
    // set only here: a widget moved into or out of a "Main" frame afterwards must be polished
    // again, while its measures and drawing follow the move by themselves.
    QProxyStyle::polish(widget);
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        polish_label(label);
    } else if (auto* box = qobject_cast<QCheckBox*>(widget); box && in_main_frame(box)) {
        polish_check_box(box);
    } else if (auto* button = qobject_cast<QPushButton*>(widget); button && in_main_frame(button)) {
        polish_button(button);
    }
}

int ThemeStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                            const QWidget* widget) const {
    // The base asks for these through the proxy when it places the indicator, so
    // SE_CheckBoxIndicator, which subElementRect leaves to it, agrees with the box that
    // draw_indicator paints.
    if ((metric == PM_IndicatorWidth || metric == PM_IndicatorHeight) && themed_check_box(widget))
        return kIndicatorSize;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

QSize ThemeStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                   const QWidget* widget) const {
    // Padding goes on both sides of each direction: contents of 60 x 16 become 76 x 32. The base
    // is not asked, so its own margins and minimum width do not come on top.
    if (type == CT_PushButton && themed_button(widget))
        return size + QSize(2 * kButtonPadding, 2 * kButtonPadding);
    if (type == CT_CheckBox && themed_check_box(widget)) {
        // A text of 50 x 13 gives 71 x 15: 15 for the indicator, 6 for the gap, and the height of
        // the taller part.
        return QSize(size.width() + kIndicatorSize + kIndicatorSpacing,
                     std::max(size.height(), kIndicatorSize));
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

QRect ThemeStyle::subElementRect(SubElement element, const QStyleOption* option,
                                 const QWidget* widget) const {
    if (element == SE_CheckBoxContents && themed_check_box(widget)) {
        const int indent = kIndicatorSize + kIndicatorSpacing;
        const QRect& box = option->rect;
        // The text starts 21 px in, so a box 100 px wide leaves it 79. The rectangle is worked out
        // for left-to-right, and visualRect mirrors it to the other side for right-to-left
        // layouts.
        return visualRect(option->direction, box,
                          QRect(box.x() + indent, box.y(), box.width() - indent, box.height()));
    }
    return QProxyStyle::subElementRect(element, option, widget);
}

void ThemeStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                               QPainter* painter, const QWidget* widget) const {
    switch (element) {
        case PE_IndicatorCheckBox:
            if (themed_check_box(widget)) return draw_indicator(*option, painter);
            break;
        case PE_PanelStatusBar:
            painter->fillRect(option->rect, colours().accent);
            return;
        // Returning without drawing leaves the status bar's items without frames, on the plain
        // accent colour.
        case PE_FrameStatusBarItem:
            return;
        default:
            break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void ThemeStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
    if (element == CE_ShapedFrame && widget && is_main_frame(widget)) {
        // The one themed branch that does not return: the base then draws the frame's own shape,
        // if it has one, over this fill.
        painter->fillRect(option->rect, colours().bg);
    } else if (element == CE_CheckBox && themed_check_box(widget)) {
        // Fusion would place the parts by its own measures, not by this style's.
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        if (!button) return;
        // A copy, because the option is const and each part needs its own rectangle. The
        // rectangles are still asked for with `button`, whose rect covers the whole check box;
        // `part` has already been narrowed.
        QStyleOptionButton part = *button;
        part.rect = subElementRect(SE_CheckBoxIndicator, button, widget);
        // Goes through this class's own drawPrimitive, which hands a themed box to draw_indicator.
        drawPrimitive(PE_IndicatorCheckBox, &part, painter, widget);
        part.rect = subElementRect(SE_CheckBoxContents, button, widget);
        QProxyStyle::drawControl(CE_CheckBoxLabel, &part, painter, widget);
        if (shows_keyboard_focus(*button)) {
            draw_focus_frame(painter, subElementRect(SE_CheckBoxFocusRect, button, widget),
                             colours().accent);
        }
        return;
    } else if (element == CE_PushButton && themed_button(widget)) {
        const bool enabled = option->state & State_Enabled;
        // Disabled wins over hover here too, and a pressed button gets no fill of its own.
        const QColor& fill = !enabled                            ? colours().button_disabled
                             : (option->state & State_MouseOver) ? colours().button_hover
                                                                 : colours().accent;
        painter->fillRect(option->rect, fill);
        // The text alone, in ButtonText, without a bevel; the focus frame lies in the padding.
        QProxyStyle::drawControl(CE_PushButtonLabel, option, painter, widget);
        if (shows_keyboard_focus(*option)) {
            // Half the padding, 4 px: on a button of 76 x 32 the frame measures 68 x 24 and keeps
            // 4 px clear of a 60 x 16 text.
            constexpr int inset = kButtonPadding / 2;
            draw_focus_frame(painter, option->rect.adjusted(inset, inset, -inset, -inset),
                             colours().dark);
        }
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

}  // namespace tarvo
