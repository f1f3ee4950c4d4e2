/*
 * Formats a request's log line from URL, client address and outcome, or from the last two alone
 * when the URL is null. A URL over LoggedUrlLength bytes is shortened and marked with "...".
 */
#include "server/RequestLogLine.h"

#include "server/DisplayText.h"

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
    std::size_t shown = std::strlen(url);
    const bool cut = shown > LoggedUrlLength;
    if (cut) {
        shown = LoggedUrlLength;
        // Back to the first byte of a UTF-8 character, so that none is split.
        while (shown > 0 && (static_cast<unsigned char>(url[shown]) & 0xC0) == 0x80)
            --shown;
    }
    // The cut comes before DisplayText, so the limit counts bytes of the URL as passed in.
    const std::string safeUrl = DisplayText(std::string(url, shown).c_str());
    std::snprintf(line, sizeof line, "[%s%s -> %s]  %s", safeUrl.c_str(), cut ? "..." : "", clientAddress, outcome);
}
