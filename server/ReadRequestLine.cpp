// ReadRequestLine: one byte per read, each after its own wait.
#include "server/ReadRequestLine.h"

#include "platform/net/Sockets.h"
#include "settings/ServerSettings.h"

#include <cstddef>

bool ReadRequestLine(int socket, char* buffer, std::uint16_t capacity)
{
    const unsigned timeoutSeconds = ReadSocketTimeout();
    std::size_t position = 0;
    for (;;) {
        // The time-out applies to each byte afresh: a client that keeps sending is
        // never cut off, however long its head takes.
        if (!platform::net::WaitReadable(socket, timeoutSeconds))
            return false;
        char byte;
        if (platform::net::Receive(socket, &byte, 1) != 1)
            return false;
        if (byte == '\n') {
            buffer[position] = '\0';
            return true;
        }
        if (position + 1 >= capacity)
            continue; // The line is full: drop the rest up to its LF.
        // A CR ends the text but is stored as a terminator, so the characters
        // between it and the LF are kept but are not part of the text.
        buffer[position++] = byte == '\r' ? '\0' : byte;
    }
}
