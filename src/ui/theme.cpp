#include "ui/theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QIcon>
#include <QImageReader>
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

// Asked of the one plugin that claims the suffix: listing every supported format would load
// every image plugin Qt has, and their libraries, at start-up.
bool qt_reads_svg() {
    static const bool reads = QImageReader(QLatin1String(ICON_RESOURCE)).canRead();
    return reads;
}

}  // namespace

void set_style_name(QWidget* widget, const char* style) { widget->setProperty("tvStyle", style); }

QColor colour_of(std::string_view hex) { return QColor(to_qstring(hex)); }

QIcon program_icon() {
    if (qt_reads_svg()) return QIcon(QString::fromLatin1(ICON_RESOURCE));
    QIcon icon;
    for (const int size : ICON_PNG_SIZES) {
        icon.addFile(QStringLiteral(":/tarvo/tarvo-studio-%1.png").arg(size), QSize(size, size));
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
