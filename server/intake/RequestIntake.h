// The intake of a request head: the method line, the range, the conditions and
// how a body that follows is delimited.
#pragma once

#include <cstdint>

struct ConnectionRecord;
struct Request;

// How a head is read: with one read of what has arrived, the rest of a head that
// goes on past it a line at a time, or always a line at a time. Both give the same
// request and replies.
enum class HeadReading { WholeWhenArrived, ByLines };

// What became of a head. The intake sends nothing: a head it could not take is
// answered by the caller (SendIntakeFault).
enum class HeadOutcome {
    Taken,
    Stalled, // Nothing more came within the time-out or the head's deadline, or the peer closed.
    NoRequest, // The head ended, or outgrew its 64 KiB, without a method line it takes.
    LineTooLong, // The method line was longer than a head line may be.
};

// Reads the head until its empty line, POST and PUT lines taken only while the
// settings have receiving on, keeping the last method line in the record's
// RequestLine and its URL, range and conditions in request. The
// connection stays open whatever the outcome.
// receiveTimeout: the receive time-out that the connection's socket has of its own
// (milliseconds), or 0 for none. When the first wait may last at least that long,
// the first read waits by itself, so that a head that comes soon after the connection
// takes that one call.
HeadOutcome TakeRequest(ConnectionRecord* record, Request& request, HeadReading reading = HeadReading::WholeWhenArrived,
    std::uint32_t receiveTimeout = 0);
