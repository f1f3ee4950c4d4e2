// The table of addresses that missed the key or sent it, behind its short lock.
#include "server/routing/LinkGuesses.h"

#include <mutex>
#include <unordered_map>

namespace {

struct GuessEntry {
    std::uint32_t Misses = 0; // Within the window that began at WindowStart.
    std::uint32_t WindowStart = 0;
    bool Refused = false; // Since RefusalStart, for the refusal's length.
    std::uint32_t RefusalStart = 0;
    bool Held = false; // Sent the key at HeldTicks.
    std::uint32_t HeldTicks = 0;
};

std::mutex TableLock;
// Guarded by TableLock, as are the limits below it.
std::unordered_map<std::uint32_t, GuessEntry> Table;
GuessEntry Overflow; // Shared by the addresses that found the table full.
std::uint32_t Allowed = MissesAllowed;
std::uint32_t Refusal = GuessRefusal;

// Unsigned differences: a wrap of the tick count does no harm.
bool IsHolder(const GuessEntry& entry, std::uint32_t now)
{
    return entry.Held && now - entry.HeldTicks < LinkHolderTime;
}

bool Matters(const GuessEntry& entry, std::uint32_t now)
{
    return IsHolder(entry, now) || (entry.Refused && now - entry.RefusalStart < Refusal)
        || (entry.Misses > 0 && now - entry.WindowStart < GuessWindow);
}

// The address's entry, made when missing; the shared one when the table is full of
// entries that matter. Under TableLock.
GuessEntry& EntryFor(std::uint32_t address, std::uint32_t now)
{
    if (auto found = Table.find(address); found != Table.end())
        return found->second;
    if (Table.size() >= GuessTableLimit)
        std::erase_if(Table, [now](const auto& item) { return !Matters(item.second, now); });
    if (Table.size() >= GuessTableLimit)
        return Overflow;
    return Table[address];
}

}

GuessVerdict CountMissingKey(std::uint32_t address, std::uint32_t nowTicks)
{
    std::lock_guard guard(TableLock);
    GuessEntry& entry = EntryFor(address, nowTicks);
    if (IsHolder(entry, nowTicks))
        return GuessVerdict::NotFound;
    if (entry.Refused) {
        if (nowTicks - entry.RefusalStart < Refusal)
            return GuessVerdict::Refused;
        entry.Refused = false;
        entry.Misses = 0;
    }
    if (entry.Misses == 0 || nowTicks - entry.WindowStart >= GuessWindow) {
        entry.Misses = 0;
        entry.WindowStart = nowTicks;
    }
    if (entry.Misses >= Allowed) {
        entry.Refused = true;
        entry.RefusalStart = nowTicks;
        return GuessVerdict::RefusalStarts;
    }
    ++entry.Misses;
    return GuessVerdict::NotFound;
}

void NoteLinkHolder(std::uint32_t address, std::uint32_t nowTicks)
{
    std::lock_guard guard(TableLock);
    GuessEntry& entry = EntryFor(address, nowTicks);
    // The shared entry is no one's: a holder there would spare every address in it.
    if (&entry == &Overflow)
        return;
    entry.Held = true;
    entry.HeldTicks = nowTicks;
}

std::uint32_t GuessRefusalSeconds()
{
    std::lock_guard guard(TableLock);
    return (Refusal + 999) / 1000;
}

void SetGuessLimits(std::uint32_t missesAllowed, std::uint32_t refusalMilliseconds)
{
    std::lock_guard guard(TableLock);
    Allowed = missesAllowed;
    Refusal = refusalMilliseconds;
    Table.clear();
    Overflow = GuessEntry {};
}
