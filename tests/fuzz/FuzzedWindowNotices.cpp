#include "tests/fuzz/FuzzedWindowNotices.h"

#include "server/WindowNotices.h"

namespace {

std::vector<std::string> Logged;

}

void LogLine(const char* text)
{
    Logged.emplace_back(text);
}

void ListAdmittedConnections(ConnectionRecord* const*, std::size_t) { }

std::vector<std::string> TakeLoggedLines()
{
    std::vector<std::string> lines;
    lines.swap(Logged);
    return lines;
}
