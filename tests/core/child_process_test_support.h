#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/child_process.h"
#include "test_support.h"

// What the child process tests of every platform share.
namespace tarvo::test {

using Lines = std::vector<std::string>;

// The stand-in tool is started as "ffmpeg"; any name on PATH would do.
inline const std::vector<std::string> fake = {"ffmpeg", "-i", "x"};

// Reads the merged output to its end and splits it into lines.
Lines read_lines(ChildProcess& child);

// Reads merged output until `text` has arrived, so the child is known to be running.
void read_until(ChildProcess& child, const std::string& text);

// Every way of starting a child, each reduced to "start it and wait".
using Starter = std::function<void(const std::vector<std::string>&)>;
const std::vector<std::pair<const char*, Starter>>& starters();

// The stand-in tool started in `mode` ("hang" or "ignore-term"), known to be running
// and past its own set-up once it has said "ready".
struct RunningChild {
    explicit RunningChild(const char* mode);
    FakeTools tools;
    std::unique_ptr<ChildProcess> child;
};

}  // namespace tarvo::test
