#include "server/replies/RequestLogLine.h"

#include "server/text/DisplayText.h"
#include "server/text/Utf8.h"

#include <cstdio>
#include <cstring>
#include <string>

void FormatRequestLogLine(
    char (&line)[RequestLogLineCapacity], const char* url, const char* clientAddress, const char* outcome)
{
    if (!url) {
        std::snprintf(line, sizeof line, "[%s]  %s", clientAddress, outcome);
        return;
    }
    const std::size_t length = std::strlen(url);
    const bool cut = length > LoggedUrlLength;
    const std::size_t shown = Utf8CutLength(url, length, LoggedUrlLength);
    const std::string safeUrl = DisplayText(std::string(url, shown).c_str());
    std::snprintf(line, sizeof line, "[%s%s -> %s]  %s", safeUrl.c_str(), cut ? "..." : "", clientAddress, outcome);
}
