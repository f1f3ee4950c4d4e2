#include "server/archives/ZipRecords.h"

#include <cstring>
#include <ctime>

namespace {

constexpr std::uint32_t LocalSignature = 0x04034b50;
constexpr std::uint32_t CentralSignature = 0x02014b50;
constexpr std::uint32_t Zip64EndSignature = 0x06064b50;
constexpr std::uint32_t Zip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t EndSignature = 0x06054b50;
constexpr std::uint16_t Zip64ExtraId = 0x0001;
constexpr std::uint16_t TimestampExtraId = 0x5455;
constexpr std::uint16_t LanguageEncodingFlag = 1 << 11;
// Made on Unix (3), by a writer of version 4.5, which has ZIP64.
constexpr std::uint16_t VersionMadeBy = (3 << 8) | 45;
// The modes that extracted files and folders get; the archive's bytes depend on the
// entries' names, sizes, times and contents alone, so not on the files' own modes.
constexpr std::uint32_t FileAttributes = 0100644u << 16;
constexpr std::uint32_t FolderAttributes = (040755u << 16) | 0x10; // And the MS-DOS folder bit.

constexpr std::size_t LocalFixedLength = 30;
constexpr std::size_t CentralFixedLength = 46;
constexpr std::size_t TimestampExtraLength = 4 + 5;
constexpr std::size_t Zip64EndLength = 56;
constexpr std::size_t Zip64LocatorLength = 20;
constexpr std::size_t EndLength = 22;

// Little-endian fields, one after another.
struct FieldWriter {
    unsigned char* At;

    void U16(std::uint64_t value) { Put(value, 2); }
    void U32(std::uint64_t value) { Put(value, 4); }
    void U64(std::uint64_t value) { Put(value, 8); }
    void Bytes(const void* data, std::size_t length)
    {
        std::memcpy(At, data, length);
        At += length;
    }
    void Put(std::uint64_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            *At++ = static_cast<unsigned char>(value >> (8 * i));
    }
};

bool Overflows32(std::uint64_t value)
{
    return value >= Zip32Marker;
}

// The field's own value, or the marker that sends the reader to the ZIP64 field.
std::uint64_t Field32(std::uint64_t value)
{
    return Overflows32(value) ? Zip32Marker : value;
}

// The extended timestamp holds a signed 32-bit time, which readers take as
// unsigned: only times from 1970 to 2038 mean the same to all of them.
bool TimestampFits(std::int64_t seconds)
{
    return seconds >= 0 && seconds <= INT32_MAX;
}

std::size_t TimestampLength(std::int64_t seconds)
{
    return TimestampFits(seconds) ? TimestampExtraLength : 0;
}

void WriteTimestamp(FieldWriter& out, std::int64_t seconds)
{
    if (!TimestampFits(seconds))
        return;
    out.U16(TimestampExtraId);
    out.U16(5);
    out.Put(1, 1); // The modification time alone.
    out.U32(static_cast<std::uint64_t>(seconds));
}

// The central header's ZIP64 field holds, in this order, each value that does not
// fit its own field.
std::size_t CentralZip64Length(std::uint64_t size, std::uint64_t headerOffset)
{
    const std::size_t values = (Overflows32(size) ? 2 : 0) + (Overflows32(headerOffset) ? 1 : 0);
    return values == 0 ? 0 : 4 + 8 * values;
}

std::uint16_t VersionNeeded(const ZipEntryFacts& entry)
{
    if (Overflows32(entry.Size) || Overflows32(entry.HeaderOffset))
        return 45;
    return entry.IsFolder ? 20 : 10;
}

// The fields that the local and central headers share, from the version needed to
// the uncompressed size.
void WriteCommonFields(FieldWriter& out, const ZipEntryFacts& entry)
{
    out.U16(VersionNeeded(entry));
    out.U16(entry.PathIsUtf8 ? LanguageEncodingFlag : 0);
    out.U16(0); // Stored.
    out.U16(entry.DosTime & 0xFFFF);
    out.U16(entry.DosTime >> 16);
    out.U32(entry.Crc);
    out.U32(Field32(entry.Size)); // Compressed size: the same, stored.
    out.U32(Field32(entry.Size));
}

}

std::size_t LocalHeaderLength(std::size_t pathLength, std::uint64_t size, std::int64_t modifiedSeconds)
{
    // A local ZIP64 field holds both sizes or none ([APPNOTE] 4.5.3).
    return LocalFixedLength + pathLength + (Overflows32(size) ? 20 : 0) + TimestampLength(modifiedSeconds);
}

std::size_t CentralHeaderLength(
    std::size_t pathLength, std::uint64_t size, std::uint64_t headerOffset, std::int64_t modifiedSeconds)
{
    return CentralFixedLength + pathLength + CentralZip64Length(size, headerOffset) + TimestampLength(modifiedSeconds);
}

std::size_t WriteLocalHeader(const ZipEntryFacts& entry, unsigned char* start)
{
    FieldWriter out { start };
    out.U32(LocalSignature);
    WriteCommonFields(out, entry);
    out.U16(entry.PathLength);
    out.U16((Overflows32(entry.Size) ? 20 : 0) + TimestampLength(entry.ModifiedSeconds));
    out.Bytes(entry.Path, entry.PathLength);
    if (Overflows32(entry.Size)) {
        out.U16(Zip64ExtraId);
        out.U16(16);
        out.U64(entry.Size);
        out.U64(entry.Size);
    }
    WriteTimestamp(out, entry.ModifiedSeconds);
    return static_cast<std::size_t>(out.At - start);
}

std::size_t WriteCentralHeader(const ZipEntryFacts& entry, unsigned char* start)
{
    FieldWriter out { start };
    out.U32(CentralSignature);
    out.U16(VersionMadeBy);
    WriteCommonFields(out, entry);
    const std::size_t zip64Length = CentralZip64Length(entry.Size, entry.HeaderOffset);
    out.U16(entry.PathLength);
    out.U16(zip64Length + TimestampLength(entry.ModifiedSeconds));
    out.U16(0); // No comment.
    out.U16(0); // The first and only disk.
    out.U16(0); // No internal attributes.
    out.U32(entry.IsFolder ? FolderAttributes : FileAttributes);
    out.U32(Field32(entry.HeaderOffset));
    out.Bytes(entry.Path, entry.PathLength);
    if (zip64Length > 0) {
        out.U16(Zip64ExtraId);
        out.U16(zip64Length - 4);
        if (Overflows32(entry.Size)) {
            out.U64(entry.Size);
            out.U64(entry.Size);
        }
        if (Overflows32(entry.HeaderOffset))
            out.U64(entry.HeaderOffset);
    }
    WriteTimestamp(out, entry.ModifiedSeconds);
    return static_cast<std::size_t>(out.At - start);
}

namespace {

bool NeedsZip64End(const ZipEnd& end)
{
    return end.EntryCount >= Zip16Marker || Overflows32(end.CentralSize) || Overflows32(end.CentralStart);
}

}

std::size_t EndRecordsLength(const ZipEnd& end)
{
    return (NeedsZip64End(end) ? Zip64EndLength + Zip64LocatorLength : 0) + EndLength;
}

std::size_t WriteEndRecords(const ZipEnd& end, unsigned char* start)
{
    FieldWriter out { start };
    if (NeedsZip64End(end)) {
        out.U32(Zip64EndSignature);
        out.U64(Zip64EndLength - 12); // The record's length after this field.
        out.U16(VersionMadeBy);
        out.U16(45);
        out.U32(0); // This disk,
        out.U32(0); // and the one with the central directory.
        out.U64(end.EntryCount);
        out.U64(end.EntryCount);
        out.U64(end.CentralSize);
        out.U64(end.CentralStart);
        out.U32(Zip64LocatorSignature);
        out.U32(0);
        out.U64(end.CentralStart + end.CentralSize); // Where the ZIP64 end record starts.
        out.U32(1); // Disks in all.
    }
    const std::uint64_t count = end.EntryCount >= Zip16Marker ? Zip16Marker : end.EntryCount;
    out.U32(EndSignature);
    out.U16(0);
    out.U16(0);
    out.U16(count);
    out.U16(count);
    out.U32(Field32(end.CentralSize));
    out.U32(Field32(end.CentralStart));
    out.U16(0); // No comment.
    return static_cast<std::size_t>(out.At - start);
}

std::uint32_t DosDateTime(std::int64_t seconds)
{
    constexpr std::uint32_t Earliest = (0u << 25) | (1u << 21) | (1u << 16); // 1980-01-01 00:00:00.
    constexpr std::uint32_t Latest = (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u;
    const auto time = static_cast<std::time_t>(seconds);
    std::tm local {};
    if (!localtime_r(&time, &local) || local.tm_year < 80)
        return Earliest;
    if (local.tm_year > 207)
        return Latest;
    // A leap second's 60 is shown as 58, within the field's 2 s steps.
    const int second = local.tm_sec > 59 ? 59 : local.tm_sec;
    return (static_cast<std::uint32_t>(local.tm_year - 80) << 25) | (static_cast<std::uint32_t>(local.tm_mon + 1) << 21)
        | (static_cast<std::uint32_t>(local.tm_mday) << 16) | (static_cast<std::uint32_t>(local.tm_hour) << 11)
        | (static_cast<std::uint32_t>(local.tm_min) << 5) | static_cast<std::uint32_t>(second / 2);
}
