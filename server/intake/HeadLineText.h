// The text of one head line, stored byte by byte by the rules of a reader that
// takes one byte at a time.
#pragma once

#include <cstddef>
#include <cstdint>

// A CR or a NUL ends the text but is stored as a terminator, so the characters after
// it up to the LF are kept but are not part of the text. A line keeps at most
// capacity - 1 bytes; the rest up to its LF is dropped, and the line counts as cut
// only when its text itself lost bytes.
struct HeadLineText {
    char* Buffer;
    std::uint16_t Capacity;
    std::size_t Position = 0;
    bool TextEnded = false;
    bool TextCut = false;

    // Takes one byte of the line, any but its LF.
    void Take(char byte)
    {
        const bool endsText = byte == '\r' || byte == '\0';
        if (Position + 1 >= Capacity) {
            // Bytes after the text's end are no loss to it.
            TextCut = TextCut || (!TextEnded && !endsText);
            TextEnded = TextEnded || endsText;
            return;
        }
        TextEnded = TextEnded || endsText;
        Buffer[Position++] = byte == '\r' ? '\0' : byte;
    }

    // Ends the line at its LF.
    void End() { Buffer[Position] = '\0'; }
};
