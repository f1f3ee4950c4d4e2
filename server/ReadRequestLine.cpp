// ReadRequestLine: the bytes of a line, each stored by the rules of a reader that
// takes one byte per read after its own wait, but taken from the socket a line at
// a time: what has arrived is looked at without being taken, and exactly the bytes
// up to the line's LF are then read. Nothing past the LF leaves the socket, and a
// wait (with the whole time-out) happens only when no byte has arrived, just as a
// byte-by-byte reader would wait.
#include "server/ReadRequestLine.h"

#include "platform/net/Sockets.h"
#include "settings/ServerSettings.h"

#include <cstddef>
#include <cstring>

namespace net = platform::net;

namespace {

// How much is looked at in one go: the bytes of a long line beyond it are simply
// looked at in the next go.
constexpr std::size_t PeekSize = 512;

// Looks at what has arrived, waiting up to the time-out when nothing has. The count
// of bytes seen, or 0 when the wait ran out, the peer closed or the socket failed.
long PeekArrived(int socket, char* buffer, unsigned timeoutSeconds)
{
    long seen = net::PeekWithoutWaiting(socket, buffer, PeekSize);
    if (seen == net::NothingYet) {
        if (!net::WaitReadable(socket, timeoutSeconds))
            return 0;
        seen = net::PeekWithoutWaiting(socket, buffer, PeekSize);
    }
    return seen > 0 ? seen : 0;
}

}

bool ReadRequestLine(int socket, char* buffer, std::uint16_t capacity, bool* cut)
{
    const unsigned timeoutSeconds = ReadSocketTimeout();
    std::size_t position = 0;
    bool textEnded = false; // A CR or NUL has ended the line's text.
    bool textCut = false;
    char arrived[PeekSize];
    for (;;) {
        const long seen = PeekArrived(socket, arrived, timeoutSeconds);
        if (seen == 0)
            return false;
        const void* lineEnd = std::memchr(arrived, '\n', static_cast<std::size_t>(seen));
        const std::size_t take = lineEnd ? static_cast<std::size_t>(static_cast<const char*>(lineEnd) - arrived) + 1
                                         : static_cast<std::size_t>(seen);
        // Exactly the bytes looked at: they are all there, so this does not wait.
        if (net::Receive(socket, arrived, take) != static_cast<long>(take))
            return false;
        for (std::size_t i = 0; i < take; ++i) {
            const char byte = arrived[i];
            if (byte == '\n') {
                buffer[position] = '\0';
                if (cut)
                    *cut = textCut;
                return true;
            }
            const bool endsText = byte == '\r' || byte == '\0';
            if (position + 1 >= capacity) {
                // Bytes after the text's end are no loss to it.
                textCut = textCut || (!textEnded && !endsText);
                textEnded = textEnded || endsText;
                continue; // The line is full: drop the rest up to its LF.
            }
            textEnded = textEnded || endsText;
            // A CR ends the text but is stored as a terminator, so the characters
            // between it and the LF are kept but are not part of the text.
            buffer[position++] = byte == '\r' ? '\0' : byte;
        }
    }
}
