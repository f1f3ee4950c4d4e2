// The server log: the last 50 lines in list box 1007, mirrored to standard output.
// LogLine itself is declared with the other notices of the server to the window.
#pragma once

#include "server/session/WindowNotices.h"

constexpr int ServerLogLines = 50;
