// What the multipart reader reads of header values: the form's boundary in its
// Content-Type, and a part's file name in its Content-Disposition.
#pragma once

#include <cstddef>

// A part's file name from one head line: a Content-Disposition line with a
// filename* or filename parameter makes the part a file.
struct PartFileName {
    bool IsFile; // The line names a file (its name may be empty).
    bool Extended; // From filename*, which wins over filename.
    std::size_t Length;
};

// Reads the line (without its CR LF) into name, of capacity bytes: filename*'s
// UTF-8 value percent-decoded, else filename's quoted text with %22, %0D and %0A
// decoded as browsers encode them (a backslash is no escape). IsFile false for any
// other line.
PartFileName ReadPartFileName(const char* line, char* name, std::size_t capacity);

// The boundary parameter of a multipart/form-data Content-Type (quoted or not),
// when it has 1 to 70 of the characters a boundary may have ([RFC2046] 5.1.1),
// into boundary of capacity bytes; false otherwise.
bool ReadFormBoundary(const char* contentType, char* boundary, std::size_t capacity);
