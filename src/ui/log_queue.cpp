/*
 * Guards a deque with one mutex; take_all swaps the whole deque out, so the lock is held equally
 * briefly however many entries wait.
 */
#include "ui/log_queue.h"

#include <utility>

namespace tarvo {

void LogQueue::put(LogEntry entry) {
    const std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
}

std::deque<LogEntry> LogQueue::take_all() {
    std::deque<LogEntry> taken;
    const std::lock_guard lock(mutex_);
    taken.swap(entries_);
    return taken;
}

bool LogQueue::empty() const {
    const std::lock_guard lock(mutex_);
    return entries_.empty();
}

}  // namespace tarvo
