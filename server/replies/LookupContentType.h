// The content type of a file from the file-type associations.
#pragma once

#include <cstddef>

// Writes the content type registered for the extension (with its leading '.', or
// null for none) into buffer; "application/octet-stream" when there is none, or it
// does not fit capacity bytes with its terminator. Never leaves the buffer empty.
void LookupContentType(const char* extension, char* buffer, std::size_t capacity);

// The extension of a path: from its last '.' to its end, or null when it has none.
const char* FindExtension(const char* path);
