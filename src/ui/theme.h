#pragma once

#include <QColor>
#include <QString>
#include <string_view>

class QIcon;
class QWidget;

namespace tarvo {

// The named styles of the theme; a widget takes one through set_style_name.
inline constexpr const char* STYLE_MAIN = "Main";
inline constexpr const char* STYLE_TITLE = "Title";
inline constexpr const char* STYLE_SUB = "Sub";
inline constexpr const char* STYLE_SMALL = "Small";
inline constexpr const char* STYLE_STATUS = "Status";
// A default label in the warning colour.
inline constexpr const char* STYLE_WARN = "Warn";

// The program's icon and the tick of a check box, compiled into the program.
inline constexpr const char* ICON_RESOURCE = ":/tarvo/tarvo-studio.svg";
inline constexpr const char* CHECK_MARK_RESOURCE = ":/tarvo/check_mark.svg";
// Their PNG renderings (scripts/render_images.sh), for a Qt that cannot read SVG.
inline constexpr const char* CHECK_MARK_PNG_RESOURCE = ":/tarvo/check_mark.png";
inline constexpr int ICON_PNG_SIZES[] = {16, 32, 48, 128, 256};

// The tick's image for the style sheet and the window's icon: the SVG where Qt reads SVG,
// else the PNG renderings, so that a Qt built without its SVG module still shows both.
QString check_mark_image();
QIcon program_icon();

void set_style_name(QWidget* widget, const char* style);

// A colour constant ("#rrggbb") for the palettes that the style sheet does not reach.
QColor colour_of(std::string_view hex);

// "Segoe UI" / "Consolas" where installed, else the closest families shipped with Debian.
QString ui_font_family();
QString mono_font_family();

// The one style sheet of the window, built from the colour constants.
QString window_style_sheet();

}  // namespace tarvo
