#include "server/replies/RequestMemory.h"

#include "platform/clock/Ticks.h"
#include "server/replies/RequestLogLine.h"
#include "server/replies/SendErrorReply.h"
#include "server/replies/StatusLineTable.h"
#include "server/session/ConnectionRecord.h"
#include "server/session/WindowNotices.h"

#include <atomic>

namespace {

constexpr std::uint32_t RefusalLogInterval = 1000; // Milliseconds.

std::atomic<std::uint64_t> InUse { 0 };
std::atomic<std::uint64_t> Budget { RequestMemoryBudget };
// The tick count of the last logged refusal with bit 32 set, or 0 before the first.
std::atomic<std::uint64_t> LastLogged { 0 };

bool TakeForNames(void* context, std::size_t bytes)
{
    return TakeRequestMemory(*static_cast<RequestMemory*>(context), bytes);
}

void ReleaseForNames(void* context, std::size_t bytes)
{
    ReleaseRequestMemory(*static_cast<RequestMemory*>(context), bytes);
}

// Whether this refusal is the one to log for the current second: whichever thread
// moves the mark on logs, all others keep quiet.
bool ShouldLogRefusal()
{
    const std::uint32_t now = platform::clock::GetTickCount();
    std::uint64_t last = LastLogged.load(std::memory_order_relaxed);
    // Unsigned difference: a wrap of the tick count does no harm.
    if (last != 0 && now - static_cast<std::uint32_t>(last) < RefusalLogInterval)
        return false;
    return LastLogged.compare_exchange_strong(last, (1ull << 32) | now, std::memory_order_relaxed);
}

}

RequestMemory::~RequestMemory()
{
    ReleaseRequestMemory(*this, Held);
}

bool TakeRequestMemory(RequestMemory& memory, std::uint64_t bytes)
{
    const std::uint64_t budget = Budget.load(std::memory_order_relaxed);
    std::uint64_t used = InUse.load(std::memory_order_relaxed);
    do {
        if (bytes > budget || used > budget - bytes) {
            memory.Refused = true;
            return false;
        }
    } while (!InUse.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
    memory.Held += bytes;
    return true;
}

void ReleaseRequestMemory(RequestMemory& memory, std::uint64_t bytes)
{
    memory.Held -= bytes;
    InUse.fetch_sub(bytes, std::memory_order_relaxed);
}

platform::files::NameMemory NameMemoryFor(RequestMemory& memory)
{
    return platform::files::NameMemory { TakeForNames, ReleaseForNames, &memory };
}

std::uint64_t RequestMemoryInUse()
{
    return InUse.load(std::memory_order_relaxed);
}

void SetRequestMemoryBudget(std::uint64_t bytes)
{
    Budget.store(bytes, std::memory_order_relaxed);
}

void RefuseForMemory(ConnectionRecord* record, const char* url, ReplyBody body)
{
    // A well-behaved client tries again after a while, when others' lists are gone.
    SendErrorReplyBytes(record, Status::ServiceUnavailable, body, "Retry-After: 5");
    if (ShouldLogRefusal()) {
        LogLine("The folder lists of the requests under way would take more than their 256 MiB; "
                "refusing more for now.");
        char line[RequestLogLineCapacity];
        FormatRequestLogLine(line, url, record->ClientAddress, StatusText(Status::ServiceUnavailable));
        LogLine(line);
    }
    CloseConnection(record);
}
