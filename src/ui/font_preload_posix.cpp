#include <fontconfig/fontconfig.h>

#include <system_error>

#include "ui/font_preload.h"

namespace tarvo {

FontPreload::FontPreload() {
    // fontconfig loads its configuration once per process, whichever thread asks first; Qt's
    // own call then finds it loaded. Without a thread Qt simply loads it itself, later.
    try {
        thread_ = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
    }
}

FontPreload::~FontPreload() { wait(); }

void FontPreload::wait() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace tarvo
