// The charset of a plain text reply.
#pragma once

#include <cstddef>

// Appends "; charset=utf-8" to a "text/plain" type when the file's first block is
// valid UTF-8, so that browsers do not fall back to a legacy encoding; any other
// type, or a text that is not UTF-8, is left as it is.
void AddTextCharset(int file, char* mimeType, std::size_t capacity);
