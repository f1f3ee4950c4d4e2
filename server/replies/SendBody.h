// Sending a reply's body, counted as the client receives it.
#pragma once

#include <cstddef>
#include <cstdint>

struct BodySource;
struct ConnectionRecord;

// Bodies up to this size are counted as they are handed to the connection: what the
// window shows of them is never more than this ahead of what the client received.
constexpr std::uint64_t CountedAsHanded = 256 * 1024;

// Sends length bytes from the started source, after a head of headLength bytes,
// adding to the record's BytesSent and to TotalDataSent what the client has
// received. A larger body is counted from the connection's acknowledged bytes while
// it goes, and is done only once the client has received all of it. True when the
// client got every byte and the source finished well; false when the client went
// away, or acknowledged nothing new for the stall limit (StallWatch.h), when its
// connection is reset on close, or the source failed or ended early (a file cut
// short): what the client had received stays counted.
bool SendBody(ConnectionRecord* record, BodySource& source, int socket, std::uint64_t length, std::size_t headLength);
