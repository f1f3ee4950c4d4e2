// Counting the lines of the running server's log that hold a text, for tests that
// expect one more such line than there was before.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace httpd::test {

class RunningServer;

// Lines of the server log (its last 50) that contain text.
std::size_t CountLogLines(const RunningServer& server, const std::string& text);

// Pumps until at least count log lines contain text; false when they did not in time.
bool WaitForLogCount(RunningServer& server, const std::string& text, std::size_t count,
    std::chrono::milliseconds limit = std::chrono::seconds(10));

}
