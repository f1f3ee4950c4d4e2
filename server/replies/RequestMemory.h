// The memory that requests hold at one time for the lists of folders: the entries
// of archives and the sorted names of listings, the only memory of a request that
// grows with the folder it names. Together they stay under a budget, so that a few
// clients asking for huge folders cannot take the machine's memory.
//
// DESIGN: one process-wide atomic count of the bytes held. Each request's
// RequestMemory takes from it, on the request's own thread, before its lists grow,
// and gives all it took back when it goes. A request refused for memory gets 503
// with Retry-After, as a client over its address's share does; such refusals are
// logged at most once a second for the whole process.
#pragma once

#include "platform/files/Files.h"
#include "server/replies/ErrorReply.h"

#include <cstdint>

constexpr std::uint64_t RequestMemoryBudget = 256ull << 20;

// What one request holds of the budget. Not shared between threads.
struct RequestMemory {
    std::uint64_t Held = 0;
    bool Refused = false; // A take was refused: the budget was spent.

    RequestMemory() = default;
    RequestMemory(const RequestMemory&) = delete;
    RequestMemory& operator=(const RequestMemory&) = delete;
    ~RequestMemory(); // Gives back all that is held.
};

// Takes bytes for the request; false, taking nothing and marking it Refused, when
// the budget would be passed.
bool TakeRequestMemory(RequestMemory& memory, std::uint64_t bytes);
void ReleaseRequestMemory(RequestMemory& memory, std::uint64_t bytes);

// A folder search's way to take its names' memory from the request.
platform::files::NameMemory NameMemoryFor(RequestMemory& memory);

// The bytes all requests hold now; and a smaller budget, for tests that fill it.
std::uint64_t RequestMemoryInUse();
void SetRequestMemoryBudget(std::uint64_t bytes);

struct ConnectionRecord;

// Answers a request that the budget refused with 503 and Retry-After: 5; logs it,
// with the reason, unless a refusal was logged less than a second ago. Closes the
// connection: the caller must not touch the record afterwards.
void RefuseForMemory(ConnectionRecord* record, const char* url, ReplyBody body);
