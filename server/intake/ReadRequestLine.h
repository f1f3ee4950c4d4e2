// Reading one line of a request head under the socket time-out and the limits of
// the whole head.
#pragma once

#include <cstddef>
#include <cstdint>

// How much of the head may still come, and until when: however a client sends it,
// a head ends within twice the socket time-out and 64 KiB, so that no client can
// keep its thread and its descriptor for as long as it likes.
struct HeadLimits {
    std::uint32_t DeadlineTicks; // Tick count by which the head must have ended.
    std::size_t BytesLeft;
};

constexpr std::size_t LongestHead = 64 * 1024;

// The limits of a head that starts now: twice SocketTimeout, LongestHead bytes.
HeadLimits StartHeadLimits();

// Waits until bytes of the head have arrived (or the peer has closed), for at most
// the time-out less what was waited already, and not past the head's deadline, just
// as the line reader waits before its first look; false when none came in that time.
bool WaitForHeadBytes(int socket, const HeadLimits& limits, std::uint32_t waitedMilliseconds = 0);

// How long the first wait for the head's bytes may last: the time-out, and not past
// the head's deadline.
std::uint64_t FirstHeadWait(const HeadLimits& limits);

enum class LineOutcome {
    Complete, // One line, up to its LF, stands in the buffer.
    Stalled, // No byte within the time-out, the head's deadline passed, or the
             // connection closed or failed.
    HeadTooLong, // The line would take the head past its bytes.
};

// Reads one line up to its LF into buffer as text. Each wait for bytes lasts at most
// SocketTimeout seconds, taken from the settings when the call starts, and never
// past the head's deadline; bytes that have arrived are taken without a wait. The
// text ends at the first CR or NUL; a line keeps at most capacity - 1 bytes and the
// rest up to its LF is read and dropped; nothing past the LF is taken from the
// socket. When cut is given, it tells whether the line's text was longer than the
// buffer.
LineOutcome ReadRequestLine(int socket, char* buffer, std::uint16_t capacity, HeadLimits& limits, bool* cut = nullptr);

struct HeadLineText;

// As ReadRequestLine, but goes on with a line whose first bytes line already holds
// (taken from the socket by an earlier read); the whole line stands in line when
// the outcome is Complete.
LineOutcome ContinueRequestLine(int socket, HeadLineText& line, HeadLimits& limits);
