#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

namespace tarvo {

struct LogEntry {
    std::string level;
    std::string message;
    // The conversion whose encoder printed the line (its number from Start); 0 for every
    // other entry.
    std::uint64_t run = 0;
};

// First-in first-out hand-over of log entries from any thread to the window. Putting never
// waits for the reader beyond one short lock, and the reader takes everything at once.
class LogQueue {
  public:
    void put(LogEntry entry);
    // Every waiting entry, oldest first; the queue is left empty.
    std::deque<LogEntry> take_all();
    bool empty() const;

  private:
    mutable std::mutex mutex_;
    std::deque<LogEntry> entries_;
};

}  // namespace tarvo
