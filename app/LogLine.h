// The server log: the last 50 lines in list box 1007, mirrored to standard output.
#pragma once

constexpr int ServerLogLines = 50;

// Appends a line to the log, from any thread, as one indivisible step: when the log
// holds 50 lines the oldest goes, the new line is appended and made current, and it
// is written to standard output. Lines keep the order in which they were logged.
// The log keeps its own copy, with control bytes and invalid UTF-8 shown as %XX
// (DisplayText); a caller off the UI thread does not wait for the step. No effect
// once the main window handle is null.
void LogLine(const char* text);
