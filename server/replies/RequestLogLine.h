// The log line of a request's outcome: "[url -> client]  outcome", or
// "[client]  outcome" when there is no URL.
#pragma once

#include <cstddef>

// A URL longer than this is shown cut at a character's start and marked with
// "...": the log is for a person, and the URL that was mapped is not changed.
constexpr std::size_t LoggedUrlLength = 512;
// The longest line: such a URL with every byte shown as %XX.
constexpr std::size_t RequestLogLineCapacity = 2048;

// Writes the line, with the URL's private link key hidden (WithLinkHidden) and the
// URL made safe to show (DisplayText); url may be null for the form without one.
void FormatRequestLogLine(
    char (&line)[RequestLogLineCapacity], const char* url, const char* clientAddress, const char* outcome);
