#pragma once

#include <QString>

class QWidget;

namespace tarvo {

// The named styles of the theme; a widget takes one through set_style_name.
inline constexpr const char* STYLE_MAIN = "Main";
inline constexpr const char* STYLE_TITLE = "Title";
inline constexpr const char* STYLE_SUB = "Sub";
inline constexpr const char* STYLE_SMALL = "Small";
inline constexpr const char* STYLE_STATUS = "Status";

void set_style_name(QWidget* widget, const char* style);

// "Segoe UI" / "Consolas" where installed, else the closest families shipped with Debian.
QString ui_font_family();
QString mono_font_family();

// The one style sheet of the window, built from the colour constants.
QString window_style_sheet();

}  // namespace tarvo
