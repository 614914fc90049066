/*
 * Starts children and reads their output for the tests. read_lines drains a child to its end,
 * while read_until stops as soon as a marker text has come, which the RunningChild constructor
 * uses to wait for the child's "ready". starters pairs each way of starting with a label for
 * failure messages.
 */
#include "child_process_test_support.h"

#include <gtest/gtest.h>

#include "core/line_splitter.h"

namespace tarvo::test {

Lines read_lines(ChildProcess& child) {
    Lines lines;
    LineSplitter splitter;
    const auto sink = [&](std::string_view line) { lines.emplace_back(line); };
    char buffer[7];  // small, so that lines arrive across many reads
    while (const std::size_t n = child.read_some(buffer, sizeof buffer)) {
        splitter.feed(std::string_view(buffer, n), sink);
    }
    splitter.finish(sink);
    return lines;
}

// The search covers all that was gathered, so a text split over two reads is found; bytes read
// beyond it are dropped.
void read_until(ChildProcess& child, const std::string& text) {
    std::string got;
    char buffer[64];
    while (got.find(text) == std::string::npos) {
        const std::size_t n = child.read_some(buffer, sizeof buffer);
        ASSERT_GT(n, 0u) << "output ended before " << text;
        got.append(buffer, n);
    }
}

const std::vector<std::pair<const char*, Starter>>& starters() {
    static const std::vector<std::pair<const char*, Starter>> all = {
        {"merged",
         [](const auto& argv) { ChildProcess(argv, ChildProcess::Output::merged).wait(); }},
        {"discard",
         [](const auto& argv) { ChildProcess(argv, ChildProcess::Output::discard).wait(); }},
        {"run_captured", [](const auto& argv) { run_captured(argv); }},
        {"run_discarding", [](const auto& argv) { run_discarding(argv); }},
    };
    return all;
}

RunningChild::RunningChild(const char* mode) {
    // Both settings have to be in place before the child starts.
    tools.set("FAKE_MODE", mode);
    tools.set("FAKE_OUT", "ready\\n");
    child = std::make_unique<ChildProcess>(fake, ChildProcess::Output::merged);
    read_until(*child, "ready\n");
}

}  // namespace tarvo::test
