#include "ui/app.h"

namespace tarvo {

// Starting and stopping a conversion are not wired to the encoder yet; the buttons exist
// so that the form is complete.
void App::_start() {}

void App::_stop() {}

}  // namespace tarvo
