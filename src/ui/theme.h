#pragma once

#include <QColor>
#include <QString>
#include <string_view>

class QIcon;
class QWidget;

namespace tarvo {

// The named styles of the theme (ThemeStyle); a widget takes one through set_style_name
// before it is first shown, or is polished again after a change.
inline constexpr const char* STYLE_MAIN = "Main";
inline constexpr const char* STYLE_TITLE = "Title";
inline constexpr const char* STYLE_SUB = "Sub";
inline constexpr const char* STYLE_SMALL = "Small";
inline constexpr const char* STYLE_STATUS = "Status";
// A default label in the warning colour.
inline constexpr const char* STYLE_WARN = "Warn";

// The program's icon, compiled into the program.
inline constexpr const char* ICON_RESOURCE = ":/tarvo/tarvo-studio.svg";
// Its PNG renderings (scripts/render_images.sh), for a Qt that cannot read SVG.
inline constexpr int ICON_PNG_SIZES[] = {16, 32, 48, 128, 256};

// The window's icon: the SVG where Qt reads SVG, else the PNG renderings, so that a Qt built
// without its SVG module still shows it.
QIcon program_icon();

void set_style_name(QWidget* widget, const char* style);

// A colour constant ("#rrggbb") as a QColor.
QColor colour_of(std::string_view hex);

// "Segoe UI" / "Consolas" where installed, else the closest families shipped with Debian.
QString ui_font_family();
QString mono_font_family();

}  // namespace tarvo
