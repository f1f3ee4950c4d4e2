/*
 * Counts matching log lines, and waits by counting afresh at each check while events are pumped,
 * so a caller takes the count first and then waits for one more.
 */
#include "tests/load/ServerLogCount.h"

#include "tests/support/system/RunningServer.h"
#include "tests/support/ui/EventPump.h"

namespace httpd::test {

std::size_t CountLogLines(const RunningServer& server, const std::string& text)
{
    std::size_t count = 0;
    for (const std::string& line : server.LogLines())
        count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
}

bool WaitForLogCount(RunningServer& server, const std::string& text, std::size_t count, std::chrono::milliseconds limit)
{
    return gui::PumpUntil([&] { return CountLogLines(server, text) >= count; }, limit);
}

}
