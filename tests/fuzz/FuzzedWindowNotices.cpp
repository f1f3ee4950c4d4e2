/*
 * Keeps logged lines in one shared list until TakeLoggedLines swaps it out, leaving it empty; the
 * other two notices do nothing.
 */
#include "tests/fuzz/FuzzedWindowNotices.h"

#include "server/session/WindowNotices.h"

namespace {

std::vector<std::string> Logged;

}

void LogLine(const char* text)
{
    Logged.emplace_back(text);
}

void ListAdmittedConnection(ConnectionRecord*) { }

void NoticeFileReceived(const char*, std::uint64_t, const char*) { }

std::vector<std::string> TakeLoggedLines()
{
    std::vector<std::string> lines;
    lines.swap(Logged);
    return lines;
}
