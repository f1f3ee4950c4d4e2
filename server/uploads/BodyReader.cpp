// StartBodyReader and ReadBody: the length-bounded body and the chunked one.
#include "server/uploads/BodyReader.h"

#include "platform/net/Sockets.h"
#include "server/intake/Request.h"
#include "server/session/StallWatch.h"
#include "server/text/UrlCoding.h"
#include "settings/ServerSettings.h"

#include <algorithm>
#include <cstring>

namespace net = platform::net;

namespace {

enum class Wait { Arrived, Stalled, Broken };

// Receives up to length bytes once some have arrived, within the stall limit.
long ReceiveWithin(BodyReader& reader, void* buffer, std::size_t length, Wait* wait)
{
    if (!net::WaitReadableMilliseconds(reader.Socket, reader.StallMilliseconds)) {
        *wait = Wait::Stalled;
        return 0;
    }
    const long received = net::Receive(reader.Socket, buffer, length);
    *wait = received > 0 ? Wait::Arrived : Wait::Broken;
    return received;
}

BodyEnd EndOf(Wait wait)
{
    return wait == Wait::Stalled ? BodyEnd::Stalled : BodyEnd::Broken;
}

// Reads one framing line up to its LF, taking from the socket nothing past it: the
// bytes are looked at first and only the line's are taken. False, with *end set,
// when it failed; the line (without CR LF) is then in reader.Line.
bool ReadFramingLine(BodyReader& reader, BodyEnd* end)
{
    reader.LineLength = 0;
    for (;;) {
        char* at = reader.Line + reader.LineLength;
        const std::size_t room = sizeof reader.Line - 1 - reader.LineLength;
        if (room == 0) {
            *end = BodyEnd::Malformed;
            return false;
        }
        if (!net::WaitReadableMilliseconds(reader.Socket, reader.StallMilliseconds)) {
            *end = BodyEnd::Stalled;
            return false;
        }
        const long seen = net::Peek(reader.Socket, at, room);
        if (seen <= 0) {
            *end = BodyEnd::Broken;
            return false;
        }
        const void* lineEnd = std::memchr(at, '\n', static_cast<std::size_t>(seen));
        const std::size_t take = lineEnd ? static_cast<std::size_t>(static_cast<const char*>(lineEnd) - at) + 1
                                         : static_cast<std::size_t>(seen);
        if (net::Receive(reader.Socket, at, take) != static_cast<long>(take)) {
            *end = BodyEnd::Broken;
            return false;
        }
        reader.LineLength += take;
        if (lineEnd) {
            reader.LineLength -= reader.LineLength >= 2 && reader.Line[reader.LineLength - 2] == '\r' ? 2 : 1;
            reader.Line[reader.LineLength] = '\0';
            return true;
        }
    }
}

// A chunk's size: hex digits, then nothing or an extension after ';' or blanks.
bool ReadChunkSize(const char* line, std::uint64_t* size)
{
    *size = 0;
    std::size_t digits = 0;
    for (; HexDigitValue(line[digits]) >= 0; ++digits) {
        if (digits == 15)
            return false;
        *size = *size * 16 + static_cast<unsigned>(HexDigitValue(line[digits]));
    }
    const char next = line[digits];
    return digits > 0 && (next == '\0' || next == ';' || next == ' ' || next == '\t');
}

// Takes framing lines until content may follow, or the body ends.
BodyEnd AdvanceChunks(BodyReader& reader)
{
    BodyEnd end = BodyEnd::More;
    while (reader.Place != ChunkPlace::Data && reader.Place != ChunkPlace::Done) {
        if (!ReadFramingLine(reader, &end))
            return end;
        if (reader.Place == ChunkPlace::DataEnd) {
            if (reader.LineLength != 0)
                return BodyEnd::Malformed;
            reader.Place = ChunkPlace::SizeLine;
        } else if (reader.Place == ChunkPlace::SizeLine) {
            if (!ReadChunkSize(reader.Line, &reader.Left))
                return BodyEnd::Malformed;
            reader.Place = reader.Left == 0 ? ChunkPlace::Trailer : ChunkPlace::Data;
        } else if (reader.LineLength == 0) {
            reader.Place = ChunkPlace::Done; // The empty line after the trailers.
        }
    }
    return reader.Place == ChunkPlace::Done ? BodyEnd::Whole : BodyEnd::More;
}

// Content bytes, at most the Left of the body or its chunk; End is More when some
// came.
BodyRead ReadContent(BodyReader& reader, char* buffer, std::size_t capacity)
{
    Wait wait;
    const long received = ReceiveWithin(
        reader, buffer, static_cast<std::size_t>(std::min<std::uint64_t>(capacity, reader.Left)), &wait);
    if (wait != Wait::Arrived)
        return { 0, EndOf(wait) };
    reader.Left -= static_cast<std::uint64_t>(received);
    return { static_cast<std::size_t>(received), BodyEnd::More };
}

BodyRead ReadChunked(BodyReader& reader, char* buffer, std::size_t capacity)
{
    const BodyEnd framing = AdvanceChunks(reader);
    if (framing != BodyEnd::More)
        return { 0, framing };
    const BodyRead read = ReadContent(reader, buffer, capacity);
    if (read.End == BodyEnd::More && reader.Left == 0)
        reader.Place = ChunkPlace::DataEnd;
    return read;
}

}

void StartBodyReader(BodyReader& reader, int socket, const Request& request)
{
    reader.Socket = socket;
    reader.Chunked = request.Framing == BodyFraming::Chunked;
    reader.Left = reader.Chunked ? 0 : request.ContentLength;
    reader.Place = ChunkPlace::SizeLine;
    reader.StallMilliseconds = StallLimitMilliseconds(ReadSocketTimeout());
    reader.LineLength = 0;
}

BodyRead ReadBody(BodyReader& reader, char* buffer, std::size_t capacity)
{
    if (reader.Chunked)
        return ReadChunked(reader, buffer, capacity);
    if (reader.Left == 0)
        return { 0, BodyEnd::Whole };
    BodyRead read = ReadContent(reader, buffer, capacity);
    if (read.End == BodyEnd::More && reader.Left == 0)
        read.End = BodyEnd::Whole;
    return read;
}
