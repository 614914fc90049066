/*
 * Shows console text and draws its own caret in place of Qt's, which the constructor hides with a
 * zero cursor width. Whether the caret shows is held in caret_on_: the timer flips it through
 * blink(), while gaining focus or moving the cursor turns it on again through restart_blink().
 * These paths only ask for a repaint; paintEvent() does the drawing and stores the drawn rectangle
 * in caret_painted_, which repaint_caret() needs to erase it later.
 */
#include "ui/console_text_view.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>

#include "ui/constants.h"
#include "ui/theme.h"

namespace tarvo {
ConsoleTextView::ConsoleTextView(int columns, int lines, QWidget* parent)
    : QPlainTextEdit(parent), columns_(columns), lines_(lines) {
    QFont font(mono_font_family(), 9);
    font.setStyleHint(QFont::Monospace);
    setFont(font);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, colour_of(COLOR_LOG_BG));
    colours.setColor(QPalette::Text, colour_of(COLOR_LOG_FG));
    setPalette(colours);

    setCursorWidth(0);
    connect(&blink_timer_, &QTimer::timeout, this, &ConsoleTextView::blink);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &ConsoleTextView::restart_blink);
    // Scrolling moves the caret on the viewport without changing the cursor position, so it needs
    // a repaint of its own.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &ConsoleTextView::repaint_caret);
}

QSize ConsoleTextView::sizeHint() const {
    const QSize plain = QPlainTextEdit::sizeHint();
    const QFontMetrics metrics = fontMetrics();
    // The frame and the document margin take room on both sides, hence twice each.
    const int chrome = 2 * frameWidth() + 2 * static_cast<int>(document()->documentMargin());
    const int width = columns_ > 0 ? columns_ * metrics.averageCharWidth() + chrome +
                                         verticalScrollBar()->sizeHint().width()
                                   : plain.width();
    return {width, lines_ * metrics.lineSpacing() + chrome};
}

void ConsoleTextView::paintEvent(QPaintEvent* event) {
    QPlainTextEdit::paintEvent(event);
    if (!caret_on_ || !hasFocus() || isReadOnly()) return;
    QRect caret = cursorRect();
    caret.setWidth(1);
    QPainter painter(viewport());
    painter.fillRect(caret, colour_of(COLOR_TEXT_LIGHT));
    caret_painted_ = caret;
}

void ConsoleTextView::focusInEvent(QFocusEvent* event) {
    QPlainTextEdit::focusInEvent(event);
    restart_blink();
}

void ConsoleTextView::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    blink_timer_.stop();
    caret_on_ = false;
    repaint_caret();
}

void ConsoleTextView::restart_blink() {
    // The log can move the cursor while focus is elsewhere; the timer must not start then.
    if (!hasFocus()) return;
    caret_on_ = true;
    const int flash = QApplication::cursorFlashTime();
    if (flash > 0) {
        // The flash time covers a full on and off cycle, so 1000 ms flips the caret every 500 ms.
        // Zero or less means no blinking, and the caret stays lit.
        blink_timer_.start(flash / 2);
    } else {
        blink_timer_.stop();
    }
    repaint_caret();
}

void ConsoleTextView::blink() {
    caret_on_ = !caret_on_;
    repaint_caret();
}

void ConsoleTextView::repaint_caret() {
    // Both the place last painted and the present one are refreshed, or a moved caret would leave
    // its old line behind. One pixel is added on either side.
    viewport()->update(caret_painted_.adjusted(-1, 0, 1, 0));
    QRect now = cursorRect();
    now.setWidth(1);
    viewport()->update(now.adjusted(-1, 0, 1, 0));
}

}  // namespace tarvo
