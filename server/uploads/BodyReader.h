// Reading a request's body from the socket: as many bytes as Content-Length
// announced, or the chunks of a chunked body, never a byte past its end, and a
// sender that sends nothing for the stall limit is given up.
#pragma once

#include <cstddef>
#include <cstdint>

struct Request;

// A chunk's size line or a trailer line: longer ones are no body this server reads.
constexpr std::size_t ChunkLineCapacity = 1024;

enum class ChunkPlace { SizeLine, Data, DataEnd, Trailer, Done };

struct BodyReader {
    int Socket;
    bool Chunked;
    std::uint64_t Left; // Bytes left of the body (by length) or of the chunk.
    ChunkPlace Place;
    std::uint32_t StallMilliseconds; // The longest wait for any byte.
    char Line[ChunkLineCapacity];
    std::size_t LineLength;
};

// A reader of the request's body on the socket, its waits bounded by the stall
// limit of the socket time-out in the settings.
void StartBodyReader(BodyReader& reader, int socket, const Request& request);

enum class BodyEnd {
    More, // Bytes came; more may follow.
    Whole, // The body has ended: nothing more is read.
    Stalled, // Nothing came for the stall limit.
    Broken, // The sender closed or reset before the body's end.
    Malformed, // The chunks could not be read.
};

struct BodyRead {
    std::size_t Bytes; // Content bytes put in the buffer.
    BodyEnd End;
};

// Waits for the next bytes of the body's content and puts up to capacity of them
// in buffer; chunk sizes and trailers are taken apart from the content. Bytes
// with End Whole are the last.
BodyRead ReadBody(BodyReader& reader, char* buffer, std::size_t capacity);
