#include "ui/termination_signals.h"

namespace tarvo {

// Windows asks a window to close with its own messages, which Qt turns into a close event.
void close_on_termination_signals(QWidget&) {}

void end_as_signalled() {}

}  // namespace tarvo
