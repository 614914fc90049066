#pragma once

class QWidget;

namespace tarvo {

// Takes the system's requests to end the program as a close of `window`: SIGTERM (a logout,
// a shutdown, `kill`), SIGINT (Ctrl+C in the terminal that started it) and SIGHUP (that
// terminal gone). A running job is then stopped and tidied up as when the user closes the
// window, its settings are kept, and the event loop ends. A second request is taken as part
// of the first (a logout sends SIGTERM and SIGHUP together); a third ends the program at
// once. A signal the program was started ignoring (`nohup`) stays ignored. Windows has no
// such signals: there a logoff, a shutdown or an installer's restart manager closes the
// window the same way, and the stopped job is given its time before the program answers and
// the system ends the process.
void close_on_termination_signals(QWidget& window);

// Called once the program has wound down after its event loop: when such a request closed the
// window, the process ends by that same signal, so that whoever started it sees how it ended.
// Returns when none came.
void end_as_signalled();

}  // namespace tarvo
