#pragma once

#include <QColor>
#include <QString>
#include <string_view>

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

void set_style_name(QWidget* widget, const char* style);

// A colour constant ("#rrggbb") for the palettes that the style sheet does not reach.
QColor colour_of(std::string_view hex);

// "Segoe UI" / "Consolas" where installed, else the closest families shipped with Debian.
QString ui_font_family();
QString mono_font_family();

// The one style sheet of the window, built from the colour constants.
QString window_style_sheet();

}  // namespace tarvo
