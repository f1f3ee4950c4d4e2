// The records of a ZIP archive as this server writes them: stored entries only,
// with the extended timestamp, and ZIP64 fields exactly where a value does not fit
// its 16- or 32-bit field ([APPNOTE] 4.3 general format, 4.4 fields, 4.5 extra
// fields; the extended timestamp as Info-ZIP's extra field list gives it).
#pragma once

#include <cstddef>
#include <cstdint>

// A 32-bit field holds values below this one, which marks a ZIP64 value instead;
// likewise for the 16-bit entry counts.
constexpr std::uint64_t Zip32Marker = 0xFFFFFFFF;
constexpr std::uint64_t Zip16Marker = 0xFFFF;

// What a record says of one entry.
struct ZipEntryFacts {
    const char* Path; // Relative, '/'-separated, a folder's ending with '/'.
    std::size_t PathLength;
    bool IsFolder;
    bool PathIsUtf8; // Sets the language-encoding flag (bit 11).
    std::uint64_t Size;
    std::uint64_t HeaderOffset; // Where the entry's local header starts.
    std::int64_t ModifiedSeconds; // Since 1970, UTC.
    std::uint32_t DosTime; // The same as DosDateTime gives it.
    std::uint32_t Crc;
};

// The longest local header: a path of 4,095 bytes and both extra fields.
constexpr std::size_t LongestLocalHeader = 30 + 4095 + 20 + 9;

// Record lengths, from the path's length, the size, the offset and the time alone.
std::size_t LocalHeaderLength(std::size_t pathLength, std::uint64_t size, std::int64_t modifiedSeconds);
std::size_t CentralHeaderLength(
    std::size_t pathLength, std::uint64_t size, std::uint64_t headerOffset, std::int64_t modifiedSeconds);

// Write the record into out, which has room for its length; return that length.
std::size_t WriteLocalHeader(const ZipEntryFacts& entry, unsigned char* out);
std::size_t WriteCentralHeader(const ZipEntryFacts& entry, unsigned char* out);

// What the records at the end say of the whole archive.
struct ZipEnd {
    std::uint64_t EntryCount;
    std::uint64_t CentralStart; // Offset of the first central header.
    std::uint64_t CentralSize;
};

// The end records: the ZIP64 end record and its locator when a count or an offset
// does not fit, then the end of central directory record.
constexpr std::size_t LongestEndRecords = 56 + 20 + 22;
std::size_t EndRecordsLength(const ZipEnd& end);
std::size_t WriteEndRecords(const ZipEnd& end, unsigned char* out);

// The MS-DOS date (high 16 bits) and time (low 16 bits) of a time in the local time
// zone, to 2 s, within the years the fields hold (1980 to 2107).
std::uint32_t DosDateTime(std::int64_t seconds);
