#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace tarvo::test {

// Collects the lines a job logs, from whichever thread logs them.
class JobLog {
  public:
    std::function<void(const std::string&)> callback();
    std::vector<std::string> lines() const;
    // Waits (at most 30 s, so a broken job fails the test instead of hanging it) until a
    // logged line satisfies `match`.
    bool wait_for(const std::function<bool(const std::string&)>& match) const;
    // As wait_for, with `done` judging all the lines logged so far.
    bool wait_until(const std::function<bool(const std::vector<std::string>&)>& done) const;
    bool contains(const std::string& line) const;

  private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> lines_;
};

}  // namespace tarvo::test
