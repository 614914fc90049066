#pragma once

#include <QPlainTextEdit>
#include <QRect>
#include <QTimer>

namespace tarvo {

// A multi-line text view in the console colours (COLOR_LOG_BG / COLOR_LOG_FG, white caret,
// monospace 9 pt) whose natural size is `columns` average characters by `lines` lines.
// Columns of 0 keep the toolkit's natural width.
class ConsoleTextView : public QPlainTextEdit {
    Q_OBJECT

  public:
    ConsoleTextView(int columns, int lines, QWidget* parent = nullptr);

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    // Qt draws the caret by inverting what lies under it, which no palette can turn white,
    // so the view hides Qt's caret and blinks one of its own.
    void restart_blink();
    void blink();
    void repaint_caret();

    int columns_;
    int lines_;
    QTimer blink_timer_;
    bool caret_on_ = false;
    QRect caret_painted_;
};

}  // namespace tarvo
