#pragma once

#include <QProxyStyle>

namespace tarvo {

// The window's look, drawn over Fusion: the frames named "Main" in the background colour,
// and inside them labels, check boxes and push buttons in the theme's fonts and colours; the
// status bar in the accent colour. Dialogs and everything else keep plain Fusion.
//
// This is what a style sheet would do, at a fraction of its cost: a sheet puts every widget
// of the window through rule matching and a style of its own as it is created and polished,
// which took about a tenth of the program's start-up.
class ThemeStyle : public QProxyStyle {
    Q_OBJECT

  public:
    ThemeStyle();

    void polish(QWidget* widget) override;
    using QProxyStyle::polish;

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option,
                         const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};

}  // namespace tarvo
