// The count of requests without the private link's key from each address, so that
// guessing the key is made hopeless: an address that keeps missing it is refused
// for a while, while requests with the key are served throughout.
//
// DESIGN: connection threads count, each for its own request, under one short lock
// around a table of addresses; no I/O is done under it. The table holds at most
// GuessTableLimit addresses: when it is full, entries that no longer matter are
// dropped, and new addresses beyond them share one entry, so that a crowd of
// addresses takes bounded memory and is refused together rather than never.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::uint32_t MissesAllowed = 20; // Without the key, within GuessWindow.
constexpr std::uint32_t GuessWindow = 60 * 1000; // Milliseconds.
constexpr std::uint32_t GuessRefusal = 60 * 1000; // Milliseconds.
// An address that sent the key within this time is never counted.
constexpr std::uint32_t LinkHolderTime = 10 * 60 * 1000; // Milliseconds.
constexpr std::size_t GuessTableLimit = 4096;

enum class GuessVerdict {
    NotFound, // The request gets the plain 404.
    Refused, // The request gets 503 with Retry-After.
    RefusalStarts, // As Refused, and the log is to say so, once.
};

// Counts a request without the key from the address at nowTicks and says what it
// gets: past MissesAllowed misses within GuessWindow, the address is refused for
// GuessRefusal; an address that sent the key within LinkHolderTime is never
// counted nor refused. Any thread.
GuessVerdict CountMissingKey(std::uint32_t address, std::uint32_t nowTicks);

// Notes a request with the key from the address at nowTicks. Any thread.
void NoteLinkHolder(std::uint32_t address, std::uint32_t nowTicks);

// The refusal's length in whole seconds, for Retry-After and the log.
std::uint32_t GuessRefusalSeconds();

// Replaces the limits and forgets every address; for tests, which cannot wait a
// minute. Any thread, with no request under way.
void SetGuessLimits(std::uint32_t missesAllowed, std::uint32_t refusalMilliseconds);
