/*
 * Paints either one frame, scaled and centred, or a text in its place. show_frame() and
 * show_text() each clear what the other set, so a null frame_ is what makes paintEvent() draw the
 * text. The setters store their value and ask for a repaint. The grey alpha picture is built at
 * the first paint that wants it and dropped when the frame changes.
 */
#include "ui/frame_pane.h"

#include <QPainter>
#include <QPixmap>

#include "ui/constants.h"
#include "ui/qt_text.h"
#include "ui/theme.h"

namespace tarvo {
namespace {

QBrush backdrop_brush(Backdrop backdrop) {
    switch (backdrop) {
        case Backdrop::black:
            return QBrush(Qt::black);
        case Backdrop::white:
            return QBrush(Qt::white);
        case Backdrop::green:
            return QBrush(colour_of(CHROMA_GREEN));
        case Backdrop::checker:
            break;
    }
    // One tile is two squares wide and high, 16 pixels for squares of 8. Dark squares at its top
    // left and bottom right over the light fill make the checkerboard when the brush repeats it.
    QPixmap tile(2 * CHECKER_SQUARE, 2 * CHECKER_SQUARE);
    tile.fill(colour_of(CHECKER_LIGHT));
    QPainter painter(&tile);
    const QColor dark = colour_of(CHECKER_DARK);
    painter.fillRect(0, 0, CHECKER_SQUARE, CHECKER_SQUARE, dark);
    painter.fillRect(CHECKER_SQUARE, CHECKER_SQUARE, CHECKER_SQUARE, CHECKER_SQUARE, dark);
    return QBrush(tile);
}

}  // namespace

FramePane::FramePane(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Qt no longer clears the pane before a paint, so paintEvent() must fill the whole of it,
    // margins around the frame included.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void FramePane::show_frame(const QImage& frame, double seconds) {
    frame_ = frame;
    alpha_ = QImage();
    seconds_ = seconds;
    text_.clear();
    // The text it replaces ("Loading…", an error) no longer says anything of the pane.
    setToolTip(QString());
    update();
}

void FramePane::show_text(const QString& text, bool warning) {
    frame_ = QImage();
    alpha_ = QImage();
    seconds_.reset();
    text_ = text;
    warning_ = warning;
    setToolTip(literal_tip(text));
    update();
}

void FramePane::set_backdrop(Backdrop backdrop) {
    backdrop_ = backdrop;
    update();
}

void FramePane::set_alpha_only(bool alpha_only) {
    alpha_only_ = alpha_only;
    update();
}

QRect FramePane::frame_rect() const {
    if (frame_.isNull()) return {};
    const QRect room = contentsRect();
    // A frame far thinner than the pane (3x2000) still shows as a line, not as nothing.
    const QSize size =
        frame_.size().scaled(room.size(), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    // A 1920x1080 frame in a room of 480x300 becomes 480x270, with 15 pixels left above and below.
    QRect rect(QPoint(0, 0), size);
    rect.moveCenter(room.center());
    return rect;
}

QSize FramePane::sizeHint() const { return {480, 270}; }

QSize FramePane::minimumSizeHint() const { return {160, 90}; }

const QImage& FramePane::alpha_view() {
    if (alpha_.isNull() && !frame_.isNull()) {
        alpha_ = QImage(frame_.size(), QImage::Format_Grayscale8);
        // qAlpha() needs 32-bit pixels with alpha on top; a frame without an alpha channel gets
        // 255 here and shows white.
        const QImage argb = frame_.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < argb.height(); ++y) {
            const auto* in = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
            // Asked for row by row, because Qt pads 8-bit rows to a multiple of four bytes: a
            // width of 5 takes 8.
            uchar* out = alpha_.scanLine(y);
            for (int x = 0; x < argb.width(); ++x) out[x] = static_cast<uchar>(qAlpha(in[x]));
        }
    }
    return alpha_;
}

void FramePane::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), colour_of(COLOR_LOG_BG));
    if (frame_.isNull()) {
        painter.setPen(colour_of(warning_ ? COLOR_WARN : COLOR_LOG_FG));
        painter.drawText(contentsRect().adjusted(12, 12, -12, -12),
                         Qt::AlignCenter | Qt::TextWordWrap, text_);
        return;
    }
    const QRect target = frame_rect();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (alpha_only_) {
        painter.drawImage(target, alpha_view());
        return;
    }
    // Ties the checkerboard to the frame's corner; otherwise its squares would start at the pane's
    // corner and be cut wherever centring puts the frame.
    painter.setBrushOrigin(target.topLeft());
    painter.fillRect(target, backdrop_brush(backdrop_));
    painter.drawImage(target, frame_);
}

}  // namespace tarvo
