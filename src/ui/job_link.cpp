#include "ui/job_link.h"

#include <QClipboard>
#include <QGuiApplication>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace tarvo {
namespace {

std::atomic<int> workers_alive{0};

}  // namespace

JobLink::JobLink(App* app) : app_(app) {}

void JobLink::with_window(const std::function<void(App*)>& post) {
    const std::lock_guard lock(mutex_);
    if (app_) post(app_);
}

void JobLink::cut() {
    const std::lock_guard lock(mutex_);
    app_ = nullptr;
}

void JobLink::worker_started() {
    workers_alive.fetch_add(1);
    const std::lock_guard lock(mutex_);
    ++busy_;
}

void JobLink::worker_finished() {
    {
        const std::lock_guard lock(mutex_);
        --busy_;
    }
    idle_.notify_all();
}

bool JobLink::worker_busy() const {
    const std::lock_guard lock(mutex_);
    return busy_ > 0;
}

void JobLink::wait_until_idle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return busy_ == 0; });
}

int running_workers() { return workers_alive.load(); }

void worker_thread_ended() { workers_alive.fetch_sub(1); }

bool workers_wound_down(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (running_workers() > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return running_workers() == 0;
}

int finish_after_event_loop(int status) {
    // A closed window has stopped its job, whose children are killed within a second; the
    // worker then removes the unfinished output and the statistics. That is waited for, up
    // to a bound, so nothing is left behind.
    if (!workers_wound_down()) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}

int leave_without_teardown(int status) {
    if (QGuiApplication::clipboard()->ownsClipboard()) return status;
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace tarvo
