// Texts made safe to show a person: in the window and on a terminal.
#pragma once

#include <string>

// The text with each byte below 0x20, 0x7F, each byte that is not part of valid
// UTF-8, and each C1 control character (U+0080 to U+009F) written as %XX in
// upper-case hex, so that nothing a client sent can move a terminal's cursor,
// retitle its window or rewrite earlier lines. Valid UTF-8 letters stay as they
// are. For display only: what is mapped, matched and sent never goes through it.
std::string DisplayText(const char* text);
