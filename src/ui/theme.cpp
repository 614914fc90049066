#include "ui/theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QWidget>

#include "ui/app.h"
#include "ui/constants.h"
#include "ui/qt_text.h"
#include "ui/theme_style.h"

namespace tarvo {
namespace {

QString pick_family(const QString& wanted, const QString& fallback) {
    return QFontDatabase::families().contains(wanted) ? wanted : fallback;
}

}  // namespace

void set_style_name(QWidget* widget, const char* style) { widget->setProperty("tvStyle", style); }

QColor colour_of(std::string_view hex) { return QColor(to_qstring(hex)); }

// Read as PNG without probing: asking what an image is instantiates every image plugin Qt
// has, and rendering the SVG would load Qt's SVG module, each more than decoding these.
QIcon program_icon() {
    QIcon icon;
    for (const int size : ICON_PNG_SIZES) {
        QImageReader reader(QStringLiteral(":/tarvo/tarvo-studio-%1.png").arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return icon;
}

// Looked up once: every themed widget asks as it is polished, and the list of families is
// built afresh on every call.
QString ui_font_family() {
    static const QString family = pick_family("Segoe UI", "DejaVu Sans");
    return family;
}

QString mono_font_family() {
    static const QString family = pick_family("Consolas", "DejaVu Sans Mono");
    return family;
}

void App::_setup_style() {
    QApplication::setStyle(new ThemeStyle);
    // Named, not left to the system: on Windows the default is "MS Shell Dlg", which is only
    // an alias, and where it resolves to nothing (under Wine) the line edits draw no text.
    QApplication::setFont(QFont(ui_font_family(), 9));
}

}  // namespace tarvo
