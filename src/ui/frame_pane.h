#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>
#include <optional>

namespace tarvo {

// What shows through the transparent parts of a frame.
enum class Backdrop { checker, black, white, green };

// The checkerboard's squares, in pixels, and their two colours; the square at the frame's
// top left corner has the first.
inline constexpr int CHECKER_SQUARE = 8;
inline constexpr const char* CHECKER_DARK = "#cccccc";
inline constexpr const char* CHECKER_LIGHT = "#ffffff";
// The green of a chroma-key screen.
inline constexpr const char* CHROMA_GREEN = "#00b140";

// One frame laid over a backdrop, scaled to fit the pane with its shape kept; or, instead of
// a frame, a line of text (not converted yet, an error).
class FramePane : public QWidget {
    Q_OBJECT

  public:
    explicit FramePane(QWidget* parent = nullptr);

    void show_frame(const QImage& frame, double seconds);
    // Drops the frame; `warning` shows the text in the warning colour.
    void show_text(const QString& text, bool warning = false);
    void set_backdrop(Backdrop backdrop);
    // Shows the frame's alpha as grey, black for transparent, instead of its colours.
    void set_alpha_only(bool alpha_only);

    // The text shown instead of a frame; empty while a frame shows.
    const QString& text() const { return text_; }
    // The time of the frame shown, wished for; nothing while none shows.
    std::optional<double> shown_seconds() const { return seconds_; }
    // Where the frame is drawn; empty while none shows.
    QRect frame_rect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    const QImage& alpha_view();

    QImage frame_;
    // The frame's alpha as grey, made when first wanted.
    QImage alpha_;
    std::optional<double> seconds_;
    QString text_;
    bool warning_ = false;
    Backdrop backdrop_ = Backdrop::checker;
    bool alpha_only_ = false;
};

}  // namespace tarvo
