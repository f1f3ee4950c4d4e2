#include "server/replies/RequestLogLine.h"

#include "server/session/HiddenLink.h"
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
    // The key is hidden before the cut, so that no part of it stays at the end.
    const std::string hidden = WithLinkHidden(url);
    const bool cut = hidden.size() > LoggedUrlLength;
    const std::size_t shown = Utf8CutLength(hidden.c_str(), hidden.size(), LoggedUrlLength);
    const std::string safeUrl = DisplayText(hidden.substr(0, shown).c_str());
    std::snprintf(line, sizeof line, "[%s%s -> %s]  %s", safeUrl.c_str(), cut ? "..." : "", clientAddress, outcome);
}
