/*
 * Parses the end records at the archive's tail, then walks the central directory and checks each
 * entry's local header on the way. ReadZipDirectory drives it: ReadEnd yields the directory's
 * range, ReadCentralHeader consumes that range through one shared cursor, and CheckLocalHeader
 * fetches the matching local header by its offset. Both header readers pass their extra bytes to
 * ReadExtra, which swaps marked 32-bit values for 64-bit ones, so comparisons see real numbers.
 * The first failed check writes its reason and ends the walk.
 */
#include "tests/support/ZipReader.h"

#include <cstring>

namespace httpd::test {

namespace {

constexpr std::uint32_t Marker32 = 0xFFFFFFFF;
constexpr std::uint16_t Marker16 = 0xFFFF;

// Reads little-endian numbers from a string, failing past its end.
struct Fields {
    // Held by reference, so the string must outlive the cursor.
    const std::string& Bytes;
    std::size_t At = 0;
    // Stays set once a read fails, so a caller can read a whole header and test it once at the
    // end.
    bool Short = false;

    std::uint64_t Number(int size)
    {
        if (At + static_cast<std::size_t>(size) > Bytes.size()) {
            Short = true;
            return 0;
        }
        std::uint64_t value = 0;
        // Goes from the last byte down, so the first byte ends up lowest: 50 4B gives 0x4B, then
        // 0x4B50.
        for (int i = size - 1; i >= 0; --i)
            value = value << 8 | static_cast<unsigned char>(Bytes[At + static_cast<std::size_t>(i)]);
        At += static_cast<std::size_t>(size);
        return value;
    }
    std::uint16_t U16() { return static_cast<std::uint16_t>(Number(2)); }
    std::uint32_t U32() { return static_cast<std::uint32_t>(Number(4)); }
    std::uint64_t U64() { return Number(8); }
    std::string Text(std::size_t length)
    {
        if (At + length > Bytes.size()) {
            Short = true;
            return {};
        }
        std::string text = Bytes.substr(At, length);
        At += length;
        return text;
    }
};

// Returns false in every case, so a check can record its reason and give up in one statement.
bool Fail(std::string& error, const std::string& reason)
{
    error = reason;
    return false;
}

// RecordsStart is the first byte after the central directory: the ZIP64 end record when there is
// one, else the plain end record.
struct EndFacts {
    std::uint64_t Count = 0, CentralStart = 0, CentralSize = 0, RecordsStart = 0;
};

bool ReadEnd(std::uint64_t length, const ReadArchiveBytes& read, EndFacts& end, std::string& error)
{
    // Must come first: the offsets are unsigned, and length - 22 would wrap round.
    if (length < 22)
        return Fail(error, "shorter than an end record");
    const std::string record = read(length - 22, 22);
    Fields in { record };
    if (in.U32() != 0x06054b50)
        return Fail(error, "no end record in the last 22 bytes");
    // Declarators are initialised left to right, so the reads follow the order of the bytes.
    const std::uint16_t disk = in.U16(), centralDisk = in.U16(), onDisk = in.U16(), count = in.U16();
    const std::uint32_t size = in.U32(), start = in.U32();
    // The last U16 is the comment length. Only a record without a comment is exactly 22 bytes
    // long, which the fixed position above relies on.
    if (disk != 0 || centralDisk != 0 || onDisk != count || in.U16() != 0)
        return Fail(error, "end record names other disks or a comment");
    end = EndFacts { count, start, size, length - 22 };
    const bool needs64 = count == Marker16 || size == Marker32 || start == Marker32;
    // A locator takes the 20 bytes before the end record, hence 42 from the end. Without one, the
    // plain record's values stand, unless one is a marker that nothing can resolve.
    if (length < 22 + 20 || read(length - 42, 4) != std::string("\x50\x4b\x06\x07", 4)) {
        if (needs64)
            return Fail(error, "a marker in the end record without a ZIP64 locator");
        return true;
    }
    const std::string locator = read(length - 42, 20);
    Fields at { locator };
    at.U32();
    const std::uint32_t locatorDisk = at.U32();
    const std::uint64_t recordStart = at.U64();
    // The ZIP64 record must be exactly 56 bytes and touch the locator: in an archive of 1000 bytes
    // the locator is at 958 and the record at 902.
    if (locatorDisk != 0 || at.U32() != 1 || recordStart + 56 != length - 42)
        return Fail(error, "the ZIP64 locator does not point right before itself");
    const std::string record64 = read(recordStart, 56);
    Fields z { record64 };
    // The size field leaves out the signature and itself, 12 bytes, so a 56-byte record says 44.
    if (z.U32() != 0x06064b50 || z.U64() != 44)
        return Fail(error, "no ZIP64 end record where the locator points");
    z.U16();
    z.U16();
    if (z.U32() != 0 || z.U32() != 0)
        return Fail(error, "the ZIP64 end record names other disks");
    // A value equal to the marker already needs ZIP64: 65534 entries stay in the plain record,
    // while 65535 must appear as the marker there and in full here.
    const std::uint64_t onDisk64 = z.U64(), count64 = z.U64(), size64 = z.U64(), start64 = z.U64();
    // A field that fits holds its value; one that does not, its marker.
    if (onDisk64 != count64 || (count != Marker16 && count != count64) || (count == Marker16) != (count64 >= Marker16)
        || (size != Marker32 && size != size64) || (size == Marker32) != (size64 >= Marker32)
        || (start != Marker32 && start != start64) || (start == Marker32) != (start64 >= Marker32))
        return Fail(error, "the end record and the ZIP64 end record disagree");
    if (!needs64)
        return Fail(error, "a ZIP64 end record that nothing needs");
    end = EndFacts { count64, start64, size64, recordStart };
    return true;
}

// The extra fields of a header: the ZIP64 values for the fields that hold markers,
// and the extended timestamp.
bool ReadExtra(const std::string& extra, ZipReadEntry& entry, bool central, bool offsetMarked, std::string& error)
{
    Fields in { extra };
    // Worked out before the loop, which overwrites the markers in entry with the real values.
    const bool needed = entry.Size == Marker32 || entry.CompressedSize == Marker32 || (central && offsetMarked);
    bool hadZip64 = false;
    // Fields with other ids are skipped, as Text has already moved past their data. Stray bytes at
    // the end fail: of three, the id takes two, the size cannot be read and Short is set.
    while (in.At < extra.size()) {
        const std::uint16_t id = in.U16(), size = in.U16();
        const std::string data = in.Text(size);
        if (in.Short)
            return Fail(error, "an extra field runs past its header");
        // A cursor of its own keeps reads from spilling into the next extra field.
        Fields field { data };
        if (id == 0x0001) {
            hadZip64 = true;
            const bool sizes = entry.Size == Marker32 || entry.CompressedSize == Marker32;
            if (sizes && (entry.Size != Marker32 || entry.CompressedSize != Marker32))
                return Fail(error, "one size marked and the other not");
            if (sizes) {
                entry.Size = field.U64();
                entry.CompressedSize = field.U64();
                // Only Size is held to this limit. CompressedSize may be smaller, since the two
                // are marked as a pair.
                if (entry.Size < Marker32)
                    return Fail(error, "a ZIP64 size that would fit its field");
            }
            if (central && offsetMarked) {
                entry.HeaderOffset = field.U64();
                if (entry.HeaderOffset < Marker32)
                    return Fail(error, "a ZIP64 offset that would fit its field");
            }
            // The data must hold just the marked values: 16 bytes for the sizes, 8 for the offset,
            // 24 for both.
            if (field.Short || field.At != data.size())
                return Fail(error, "a ZIP64 field of the wrong length");
        } else if (id == 0x5455) {
            // One flag byte, whose bit 0 announces the modification time, and four bytes of time.
            if (data.size() != 5 || (data[0] & 1) == 0)
                return Fail(error, "an extended timestamp without exactly a modification time");
            field.Number(1);
            entry.HasUnixTime = true;
            // Goes through a signed type, so 0xFFFFFFFF becomes -1, a second before 1970.
            entry.UnixTime = static_cast<std::int32_t>(field.U32());
        }
    }
    if (needed && !hadZip64)
        return Fail(error, "a marker without its ZIP64 field");
    if (hadZip64 && !needed)
        return Fail(error, "a ZIP64 field that nothing needs");
    return true;
}

// Leaves the cursor after this header's comment, where the next call expects the next header.
bool ReadCentralHeader(Fields& in, ZipReadEntry& entry, std::string& error)
{
    if (in.U32() != 0x02014b50)
        return Fail(error, "no central header where one should start");
    in.U16(); // Made by.
    entry.VersionNeeded = in.U16();
    entry.Flags = in.U16();
    entry.Method = in.U16();
    // Widened to 32 bits before the shift: a 16-bit date would be promoted to int, and a high one
    // would shift into the sign.
    const std::uint32_t time = in.U16(), date = in.U16();
    entry.DosDateTime = date << 16 | time;
    entry.Crc = in.U32();
    entry.CompressedSize = in.U32();
    entry.Size = in.U32();
    const std::uint16_t nameLength = in.U16(), extraLength = in.U16(), commentLength = in.U16();
    in.U16();
    in.U16();
    entry.ExternalAttributes = in.U32();
    entry.HeaderOffset = in.U32();
    entry.Name = in.Text(nameLength);
    const std::string extra = in.Text(extraLength);
    // Read only to move the cursor past the comment.
    in.Text(commentLength);
    if (in.Short)
        return Fail(error, "the central directory ends inside a header");
    return ReadExtra(extra, entry, true, entry.HeaderOffset == Marker32, error);
}

// The local header must say what the central one says, and its data must start
// where the header ends.
bool CheckLocalHeader(const ReadArchiveBytes& read, ZipReadEntry& entry, std::string& error)
{
    const std::string fixed = read(entry.HeaderOffset, 30);
    Fields in { fixed };
    if (in.U32() != 0x04034b50)
        return Fail(error, "no local header at " + std::to_string(entry.HeaderOffset) + " for " + entry.Name);
    ZipReadEntry local;
    local.VersionNeeded = in.U16();
    local.Flags = in.U16();
    local.Method = in.U16();
    const std::uint32_t time = in.U16(), date = in.U16();
    local.DosDateTime = date << 16 | time;
    local.Crc = in.U32();
    local.CompressedSize = in.U32();
    local.Size = in.U32();
    const std::uint16_t nameLength = in.U16(), extraLength = in.U16();
    if (in.Short)
        return Fail(error, "the archive ends inside a local header");
    const std::string rest = read(entry.HeaderOffset + 30, nameLength + extraLength);
    local.Name = rest.substr(0, nameLength);
    // The size test must stay first, because substr throws when rest is shorter than the name. It
    // sets no reason itself, so an empty error here means that it was the test that failed.
    if (rest.size() != std::size_t { nameLength } + extraLength
        || !ReadExtra(rest.substr(nameLength), local, false, false, error))
        return error.empty() ? Fail(error, "the archive ends inside a local header") : false;
    // Because CRC and sizes must match too, an entry that leaves them zero here for a later data
    // descriptor is refused.
    if (local.Name != entry.Name || local.VersionNeeded != entry.VersionNeeded || local.Flags != entry.Flags
        || local.Method != entry.Method || local.DosDateTime != entry.DosDateTime || local.Crc != entry.Crc
        || local.Size != entry.Size || local.CompressedSize != entry.CompressedSize
        || local.HasUnixTime != entry.HasUnixTime || local.UnixTime != entry.UnixTime)
        return Fail(error, "the local header of " + entry.Name + " differs from its central header");
    // With the header at 100, a name of 5 bytes and 9 extra bytes, the data starts at 144.
    entry.DataOffset = entry.HeaderOffset + 30 + nameLength + extraLength;
    return true;
}

}

bool ReadZipDirectory(
    std::uint64_t length, const ReadArchiveBytes& read, std::vector<ZipReadEntry>& entries, std::string& error)
{
    // After a failure the vector keeps the entries accepted before it.
    entries.clear();
    error.clear();
    EndFacts end;
    if (!ReadEnd(length, read, end, error))
        return false;
    if (end.CentralStart + end.CentralSize != end.RecordsStart)
        return Fail(error, "the central directory does not end where the end records start");
    const std::string central = read(end.CentralStart, static_cast<std::size_t>(end.CentralSize));
    if (central.size() != end.CentralSize)
        return Fail(error, "the central directory runs past the archive");
    Fields in { central };
    std::uint64_t next = 0; // Where the next local header must start.
    for (std::uint64_t i = 0; i < end.Count; ++i) {
        ZipReadEntry entry;
        if (!ReadCentralHeader(in, entry, error) || !CheckLocalHeader(read, entry, error))
            return false;
        // next begins at 0, so the first entry must open the archive.
        if (entry.HeaderOffset != next)
            return Fail(error, entry.Name + " does not start where the entry before it ends");
        // Data at 144 with 50 compressed bytes puts the next header at 194.
        next = entry.DataOffset + entry.CompressedSize;
        entries.push_back(std::move(entry));
    }
    if (in.At != central.size())
        return Fail(error, "the central directory holds more than its entries");
    // With no entries next is still 0, so an empty archive must have its directory at 0.
    if (next != end.CentralStart)
        return Fail(error, "the central directory does not start where the last entry ends");
    return true;
}

}
