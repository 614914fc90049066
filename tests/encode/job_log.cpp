/*
 * Stores logged lines under one mutex and wakes waiting tests after each addition.
 */
#include "job_log.h"

#include <algorithm>
#include <chrono>

namespace tarvo::test {

std::function<void(const std::string&)> JobLog::callback() {
    // Captures this, so the log must outlive whatever holds the callback.
    return [this](const std::string& line) {
        {
            std::lock_guard lock(mutex_);
            lines_.push_back(line);
        }
        changed_.notify_all();
    };
}

std::vector<std::string> JobLog::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

bool JobLog::wait_for(const std::function<bool(const std::string&)>& match) const {
    return wait_until([&](const std::vector<std::string>& lines) {
        return std::any_of(lines.begin(), lines.end(), match);
    });
}

bool JobLog::wait_until(const std::function<bool(const std::vector<std::string>&)>& done) const {
    std::unique_lock lock(mutex_);
    // Lines logged before the call count too, since the predicate is checked first. It runs with
    // the mutex held, so `done` must not call this log's own methods.
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return done(lines_); });
}

bool JobLog::contains(const std::string& line) const {
    std::lock_guard lock(mutex_);
    return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
}

}  // namespace tarvo::test
