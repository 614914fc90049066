#include "ui/app.h"

namespace tarvo {

// The preview and the bitrate calculation are not built yet; the buttons exist so that the
// form is complete.
void App::_preview() {}

void App::_calculate_bitrate() {}

}  // namespace tarvo
