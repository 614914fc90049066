#include <QFrame>

#include "ui/app.h"
#include "ui/grid_place.h"

namespace tarvo {

// The page holds its inner frame only until the preset table and its controls are added.
void App::_build_tab_presets() { inner_frame_grid(tab_presets, 14); }

void App::_render_preset_info() {}

void App::_apply_preset() {}

}  // namespace tarvo
