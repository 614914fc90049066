#include "ui/theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QIcon>
#include <QImageReader>
#include <QWidget>

#include "ui/app.h"
#include "ui/constants.h"
#include "ui/qt_text.h"

namespace tarvo {
namespace {

QString pick_family(const QString& wanted, const QString& fallback) {
    return QFontDatabase::families().contains(wanted) ? wanted : fallback;
}

// Asked of the one plugin that claims the suffix: listing every supported format would load
// every image plugin Qt has, and their libraries, at start-up.
bool qt_reads_svg() {
    static const bool reads = QImageReader(QLatin1String(CHECK_MARK_RESOURCE)).canRead();
    return reads;
}

}  // namespace

void set_style_name(QWidget* widget, const char* style) { widget->setProperty("tvStyle", style); }

QColor colour_of(std::string_view hex) { return QColor(to_qstring(hex)); }

QString check_mark_image() {
    return QLatin1String(qt_reads_svg() ? CHECK_MARK_RESOURCE : CHECK_MARK_PNG_RESOURCE);
}

QIcon program_icon() {
    if (qt_reads_svg()) return QIcon(QString::fromLatin1(ICON_RESOURCE));
    QIcon icon;
    for (const int size : ICON_PNG_SIZES) {
        icon.addFile(QStringLiteral(":/tarvo/tarvo-studio-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

QString ui_font_family() { return pick_family("Segoe UI", "DejaVu Sans"); }

QString mono_font_family() { return pick_family("Consolas", "DejaVu Sans Mono"); }

QString window_style_sheet() {
    const QString font = ui_font_family();
    // Labels, buttons and check boxes are styled only inside the window's own frames, so the
    // message boxes and file dialogs opened over it keep the plain theme.
    const QString scope = QStringLiteral("QFrame[tvStyle=\"Main\"] ");
    QString css;
    css += QStringLiteral("QMainWindow { background-color: %1; }\n").arg(to_qstring(COLOR_BG));
    css += QStringLiteral("QFrame[tvStyle=\"Main\"] { background-color: %1; }\n")
               .arg(to_qstring(COLOR_BG));
    css +=
        scope + QStringLiteral("QLabel { background-color: %1; color: %2; font: 10pt \"%3\"; }\n")
                    .arg(to_qstring(COLOR_BG), to_qstring(COLOR_TEXT_LIGHT), font);
    const auto banner_label = [&](const char* style, const QString& font_spec) {
        css += scope + QStringLiteral("QLabel[tvStyle=\"%1\"] { color: %2; font: %3 \"%4\"; }\n")
                           .arg(QLatin1String(style), to_qstring(COLOR_ACCENT), font_spec, font);
    };
    banner_label(STYLE_TITLE, QStringLiteral("bold 18pt"));
    banner_label(STYLE_SUB, QStringLiteral("11pt"));
    banner_label(STYLE_SMALL, QStringLiteral("9pt"));
    css += scope + QStringLiteral(
                       "QPushButton { background-color: %1; color: %2; font: bold 9pt \"%3\";"
                       " padding: 8px; border: none; }\n")
                       .arg(to_qstring(COLOR_ACCENT), to_qstring(COLOR_TEXT_DARK), font);
    css += scope + QStringLiteral("QPushButton:hover:enabled { background-color: #d6c38a; }\n");
    css += scope +
           QStringLiteral("QPushButton:disabled { background-color: #9c8f6a; color: #404040; }\n");
    css += scope +
           QStringLiteral("QCheckBox { background-color: %1; color: %2; font: 10pt \"%3\"; }\n")
               .arg(to_qstring(COLOR_BG), to_qstring(COLOR_TEXT_LIGHT), font);
    css += scope + QStringLiteral("QCheckBox:disabled { color: #b0b0b0; }\n");
    // The indicator gets a light frame of its own: the plain theme draws an unticked box in
    // the background colour, where it cannot be seen.
    css += scope + QStringLiteral(
                       "QCheckBox::indicator { width: 13px; height: 13px; border: 1px solid %1;"
                       " border-radius: 2px; background-color: %2; }\n")
                       .arg(to_qstring(COLOR_LOG_FG), to_qstring(COLOR_LOG_BG));
    css += scope + QStringLiteral("QCheckBox::indicator:hover { border-color: %1; }\n")
                       .arg(to_qstring(COLOR_ACCENT));
    css += scope + QStringLiteral("QCheckBox::indicator:checked { image: url(%1); }\n")
                       .arg(check_mark_image());
    css += scope + QStringLiteral("QCheckBox::indicator:disabled { border-color: #7a8a86; }\n");
    css += scope + QStringLiteral("QLabel[tvStyle=\"%1\"] { color: %2; }\n")
                       .arg(QLatin1String(STYLE_WARN), to_qstring(COLOR_WARN));
    css += QStringLiteral("QStatusBar { background-color: %1; }\n").arg(to_qstring(COLOR_ACCENT));
    css += QStringLiteral("QStatusBar::item { border: none; }\n");
    css += QStringLiteral(
               "QLabel[tvStyle=\"Status\"] { background-color: %1; color: %2;"
               " font: bold 9pt \"%3\"; padding: 8px; }\n")
               .arg(to_qstring(COLOR_ACCENT), to_qstring(COLOR_TEXT_DARK), font);
    return css;
}

void App::_setup_style() {
    QApplication::setStyle(QStringLiteral("Fusion"));
    // Named, not left to the system: on Windows the default is "MS Shell Dlg", which is only
    // an alias, and where it resolves to nothing (under Wine) the line edits draw no text.
    QApplication::setFont(QFont(ui_font_family(), 9));
    setStyleSheet(window_style_sheet());
}

}  // namespace tarvo
