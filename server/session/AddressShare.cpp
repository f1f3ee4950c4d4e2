/*
 * Counts the open connections of each client address in one table under one lock. Each successful
 * TakeAddressPlace needs exactly one ReleaseAddressPlace, since nothing else lowers the count.
 * ShouldLogRefusal keeps its times in the same entries, so erasing an entry forgets its last
 * logged refusal too.
 */
#include "server/session/AddressShare.h"

#include <mutex>
#include <unordered_map>

namespace {

constexpr std::uint32_t RefusalLogInterval = 1000; // Milliseconds.

struct AddressEntry {
    std::uint32_t Open = 0;
    std::uint32_t LastLoggedTicks = 0;
    bool HasLogged = false;
};

std::mutex TableLock;
// Guarded by TableLock: only addresses with open connections, or a recent refusal.
std::unordered_map<std::uint32_t, AddressEntry> Table;

}

bool TakeAddressPlace(std::uint32_t address)
{
    std::lock_guard guard(TableLock);
    // A new entry starts with 0 open, so a refusal here never adds one.
    AddressEntry& entry = Table[address];
    if (entry.Open >= MaxConnectionsPerAddress)
        return false;
    ++entry.Open;
    return true;
}

void ReleaseAddressPlace(std::uint32_t address)
{
    std::lock_guard guard(TableLock);
    auto found = Table.find(address);
    // A release without a place is ignored; otherwise the unsigned count would wrap below 0.
    if (found == Table.end() || found->second.Open == 0)
        return;
    if (--found->second.Open == 0)
        Table.erase(found);
}

bool ShouldLogRefusal(std::uint32_t address, std::uint32_t nowTicks)
{
    std::lock_guard guard(TableLock);
    AddressEntry& entry = Table[address];
    // Unsigned difference: a wrap of the tick count does no harm.
    if (entry.HasLogged && nowTicks - entry.LastLoggedTicks < RefusalLogInterval)
        return false;
    entry.HasLogged = true;
    entry.LastLoggedTicks = nowTicks;
    return true;
}

std::uint32_t OpenConnectionsFrom(std::uint32_t address)
{
    std::lock_guard guard(TableLock);
    auto found = Table.find(address);
    return found == Table.end() ? 0 : found->second.Open;
}
