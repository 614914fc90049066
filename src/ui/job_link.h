#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace tarvo {

class App;

// What a worker thread holds of the window: the window itself only while it lives. The
// window's destructor cuts the link, so a worker that finishes later posts nothing and
// touches nothing of it.
class JobLink {
  public:
    explicit JobLink(App* app);

    // Calls `post` with the window, under the link's lock, unless the link has been cut.
    void with_window(const std::function<void(App*)>& post);
    // Called by the window's destructor; nothing reaches the window afterwards.
    void cut();

    // Bracket the work of one worker thread. worker_started also counts the thread in
    // running_workers(), which the thread's own last step, worker_thread_ended, undoes.
    void worker_started();
    void worker_finished();
    bool worker_busy() const;
    // Waits until no worker of this link runs any more.
    void wait_until_idle();

  private:
    mutable std::mutex mutex_;
    std::condition_variable idle_;
    App* app_;
    int busy_ = 0;
};

// How many worker threads of any window are still running, counted from their start to their
// very last step. A plain static counter, so it may be read while the program ends.
int running_workers();
// The last step of a worker thread, after it has let go of everything it held.
void worker_thread_ended();

// How long stopped workers are given to tidy up before the program ends: a child is killed
// a second after a stop, and its worker then removes what it left.
inline constexpr std::chrono::seconds worker_wind_down_limit{5};

// Waits, up to `limit`, until no worker thread runs; whether none does.
bool workers_wound_down(std::chrono::milliseconds limit = worker_wind_down_limit);

// The end of the program once the event loop has returned `status`: workers are given a few
// seconds to wind down their stopped jobs; one still running after that ends the process at
// once, without tearing down the window or the worker's state under its feet; otherwise
// `status` is returned for main to return.
int finish_after_event_loop(int status);

// Ends the process with `status` at once, skipping the teardown of the window and of Qt,
// which gives back only what the system takes back itself and was a sixth of a short
// session's start-to-end time. Returns `status` instead while the program owns the clipboard:
// Qt's teardown hands its text over to a clipboard manager.
int leave_without_teardown(int status);

}  // namespace tarvo
