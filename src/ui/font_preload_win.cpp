#include "ui/font_preload.h"

namespace tarvo {

// Qt reads the fonts through the system's own font service here, which needs no loading.
FontPreload::FontPreload() = default;

FontPreload::~FontPreload() = default;

void FontPreload::wait() {}

}  // namespace tarvo
