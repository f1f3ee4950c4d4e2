// Process-wide facilities: detached threads, the limit of open files, the
// standard-output mirror of the log, the system's random bytes, and the immediate
// end of the process.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace platform::process {

using ThreadEntry = int (*)(void* argument);

// Starts a detached thread running entry(argument); false when it cannot start.
[[nodiscard]] bool StartThread(ThreadEntry entry, void* argument);

enum class ParkOutcome {
    Woken, // Another thread woke this one to take over work.
    TimedOut, // Nobody did in time.
    NoRoom, // Too many threads are parked already; this one was not.
};

// Parks the calling thread, waiting on its own, until WakeParkedThread wakes it or
// the time runs out. A thread that has nothing to do waits here without costing
// any other thread a lock or a wake-up.
ParkOutcome ParkThisThread(std::chrono::milliseconds limit);

// Wakes one parked thread; false when none is parked. Any thread.
bool WakeParkedThread();

// Raises the limit of open descriptors to the most the system lets this process
// have (the hard limit), so that a desktop session's default of 1,024 does not cap
// the connections at once. False when it could not be raised; the limit then stays.
[[nodiscard]] bool RaiseOpenFileLimit();

// Makes a broken pipe or socket an error result instead of a signal that ends the
// process. Called once at start.
void IgnoreBrokenPipes();

// Reads the system's time zone once, so that local times from then on use it
// without asking the system again; a zone changed later shows after a restart.
// Called once at start, before any other thread exists.
void KeepTimeZone();

// Gives an empty standard output or standard error /dev/null, so that no socket or
// file opened later takes its number. Called once at start.
void ProtectStandardOutput();

// Writes the text and a line end to standard output at once. A standard output that
// is closed, full or a pipe without a reader never blocks: the line is dropped.
void WriteStandardOutputLine(const char* text);

// Writes the lines, each with its line end, in as few writes as whole lines allow;
// like WriteStandardOutputLine, never blocking: what has no room is dropped.
void WriteStandardOutputLines(const std::string* lines, std::size_t count);

// Fills the buffer with bytes from the system's random source (getrandom), fit for
// secrets. False when the source failed; the buffer's bytes are then no secret.
[[nodiscard]] bool FillRandomBytes(void* buffer, std::size_t length);

// Ends the process at once with the code: no static destructors run while other
// threads still work. Standard output is flushed first.
[[noreturn]] void ExitProcess(int code);

}
