// A reader of ZIP archives' structure for tests and fuzzers, written from the format's
// description and sharing no code with the server's writer: the end records (with
// ZIP64), the central directory, and each entry's local header, read through a
// function that gives any range of the archive's bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace httpd::test {

struct ZipReadEntry {
    std::string Name;
    std::uint16_t VersionNeeded = 0;
    std::uint16_t Flags = 0;
    std::uint16_t Method = 0;
    std::uint32_t DosDateTime = 0; // Date in the high 16 bits.
    std::uint32_t Crc = 0;
    std::uint64_t CompressedSize = 0;
    std::uint64_t Size = 0;
    std::uint64_t HeaderOffset = 0;
    std::uint64_t DataOffset = 0; // Where the entry's bytes start.
    std::uint32_t ExternalAttributes = 0;
    bool HasUnixTime = false; // From the extended timestamp (0x5455).
    std::int64_t UnixTime = 0;
};

// Gives length bytes of the archive from position (fewer only past its end).
using ReadArchiveBytes = std::function<std::string(std::uint64_t position, std::size_t length)>;

// Reads the directory of an archive of the length and checks that every part fits
// the others: each local header repeats its central header, the records follow one
// another without gaps or overlaps from the first byte to the last, and every
// ZIP64 field is there exactly when a field holds its marker. False, with a
// reason in error, at the first thing that does not hold.
bool ReadZipDirectory(
    std::uint64_t length, const ReadArchiveBytes& read, std::vector<ZipReadEntry>& entries, std::string& error);

}
