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

// The program's icon, compiled into the program: PNG renderings of the installed SVG
// (scripts/render_images.sh). Small sizes only: on X11 the window hands every one of them to
// the window manager, pixel by pixel, as it is shown.
inline constexpr int ICON_PNG_SIZES[] = {16, 32, 48, 128};

// The window's icon.
QIcon program_icon();

void set_style_name(QWidget* widget, const char* style);

// A colour constant ("#rrggbb") as a QColor.
QColor colour_of(std::string_view hex);

// "Segoe UI" / "Consolas" where installed, else the closest families shipped with Debian.
QString ui_font_family();
QString mono_font_family();

}  // namespace tarvo
