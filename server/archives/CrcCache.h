// The CRC-32 of the files that archives have sent, kept while the program runs, so
// that a file's CRC is computed at most once while it is unchanged, however many
// requests (resumes, the segments of one download, later downloads) need it.
//
// DESIGN: one table under a short lock that is never held while a file is read. A
// file is known by its device and inode, its size, its modification time and its
// change time (which no program can set back, so that a same-size edit whose
// modification time was put back is a new version too). The first request to need
// an unknown CRC claims it and computes it; the others wait for it rather than read
// the file as well. The table keeps between CrcCacheGeneration and twice as many
// CRCs, the most recently used: when the newer half is full, the older half goes.
#pragma once

#include "platform/files/Files.h"

#include <cstddef>
#include <cstdint>

constexpr std::size_t CrcCacheGeneration = 65536;

enum class CrcClaim {
    Known, // crc holds it.
    Yours, // The caller computes it and then stores or abandons it.
    Busy, // Another request is computing it: wait, and claim again.
};

CrcClaim ClaimCrc(const platform::files::FileFacts& file, std::uint32_t* crc);

// Keeps the CRC of the file; ends the caller's claim, if it had one.
void StoreCrc(const platform::files::FileFacts& file, std::uint32_t crc);

// Ends a claim without a CRC: the file could not be read, or changed meanwhile.
void AbandonCrc(const platform::files::FileFacts& file);

// Waits until the claim on the file's CRC ends, or for at most the time.
void WaitForCrc(const platform::files::FileFacts& file, std::uint32_t milliseconds);

// Forgets every CRC; for tests that count what is computed.
void ForgetCrcs();
