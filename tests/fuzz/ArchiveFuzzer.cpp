// Fuzzes the archive's layout: a random tree of names, sizes (past 4 GiB too) and
// times made into an archive's list (the counts past 16 bits, which take tens of
// thousands of entries, are the server tests' and the end-to-end tests'). The archive's bytes are made from any range
// start the way the reply makes them, from where that start lies, with a pattern for the files' bytes; a reader of its
// own (tests/support/ZipReader) reads them back through ranges that each start afresh, and everything it finds must
// agree with the tree: every name, size, CRC, offset, flag and time, the files' bytes, and the same bytes whichever
// range they were read in.
#include "server/archives/ArchiveLayout.h"
#include "server/archives/ArchiveList.h"
#include "server/archives/ZipRecords.h"
#include "server/replies/RequestMemory.h"
#include "server/text/Utf8.h"
#include "tests/support/ZipReader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

// Aborts, naming the check's line, when it does not hold.
void CheckAt(bool condition, int line)
{
    if (condition)
        return;
    std::fprintf(stderr, "check at line %d failed\n", line);
    std::abort();
}

#define Check(condition) CheckAt(condition, __LINE__)

// Takes bytes from the input, and zeros once it is used up.
struct Input {
    const std::uint8_t* Data;
    std::size_t Size;
    std::size_t At = 0;

    std::uint8_t Byte() { return At < Size ? Data[At++] : 0; }
    std::uint32_t Word()
    {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = value << 8 | Byte();
        return value;
    }
};

// What the fuzzer itself knows of each entry, apart from the list.
struct Expected {
    std::string Path;
    bool IsFolder;
    std::uint64_t Size;
    std::int64_t Modified;
    std::uint32_t Crc;
};

std::uint64_t SizeOf(Input& input)
{
    const std::uint64_t sizes[] = { 0, 1, 0xFFFFFFFE, 0xFFFFFFFF, 0x100000000, 5ull << 30 };
    const std::uint8_t choice = input.Byte();
    return choice < 200 ? choice % 100 : sizes[choice % std::size(sizes)] + input.Byte();
}

std::int64_t TimeOf(Input& input)
{
    const std::int64_t times[]
        = { 0, 315532800, INT32_MAX, std::int64_t { INT32_MAX } + 1, 4102444800, -86400, 7258118400 /* 2200 */ };
    const std::uint8_t choice = input.Byte();
    return choice < 128 ? 1600000000 + std::int64_t { input.Word() } : times[choice % std::size(times)];
}

std::string NameOf(Input& input)
{
    std::string name;
    const std::size_t length = 1 + input.Byte() % 40;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = static_cast<char>(input.Byte());
        name += c == '/' || c == '\0' ? 'x' : c;
    }
    // A name that ends the central directory with the ZIP64 locator's signature
    // where a locator would stand makes any reader (Python's zipfile as well as this
    // one) take it for one; such names are left to chance, not to the fuzzer.
    for (std::size_t at; (at = name.find("PK\x06\x07")) != std::string::npos;)
        name[at + 2] = 'x';
    return name;
}

// Appends entries as a walk would: each folder's entries together, then its folders'.
void MakeTree(Input& input, ArchiveList& list, std::vector<Expected>& expected)
{
    std::vector<std::uint32_t> folders { NoParent };
    std::vector<std::string> folderPaths { "" };
    for (std::size_t next = 0; next < folders.size() && input.At < input.Size; ++next) {
        const std::size_t count = input.Byte() % 8;
        for (std::size_t i = 0; i < count; ++i) {
            const bool isFolder = input.Byte() % 3 == 0;
            const std::string name = NameOf(input);
            const std::uint64_t size = isFolder ? 0 : SizeOf(input);
            const std::int64_t modified = TimeOf(input);
            const std::uint32_t crc = isFolder || size == 0 ? 0 : input.Word();
            if (AppendArchiveEntry(list, folders[next], name.data(), name.size(), isFolder, size, modified, 0)
                != AppendOutcome::Appended)
                continue;
            ArchiveEntry& entry = EntryAt(list, list.Count - 1);
            entry.Crc = crc;
            entry.Flags |= EntryCrcKnown;
            const std::string path = folderPaths[next] + name + (isFolder ? "/" : "");
            expected.push_back(Expected { path, isFolder, size, modified, crc });
            if (isFolder) {
                folders.push_back(list.Count - 1);
                folderPaths.push_back(path);
            }
        }
    }
}

// A file's bytes: a pattern of the entry's index and the offset.
char PatternByte(std::uint32_t entry, std::uint64_t offset)
{
    return static_cast<char>((entry * 131 + offset * 7 + (offset >> 12)) & 0xFF);
}

// The archive's bytes from position on, made as the reply makes them: a fresh
// cursor finds where the range starts, then each span in turn.
std::string ReadRange(const ArchiveList& list, const ArchiveLayout& layout, std::uint64_t position, std::size_t length)
{
    std::string bytes;
    ArchiveCursor cursor;
    // Made once: the reader asks for every local header of tens of thousands.
    static unsigned char record[LongestLocalHeader + 4096];
    static char path[ResolvedPathCapacity];
    for (std::uint64_t at = position; bytes.size() < length;) {
        const ArchiveSpan span = FindSpan(list, layout, cursor, at);
        if (span.Kind == SpanKind::Past)
            break;
        const std::uint64_t skip = at - span.Start;
        const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(span.Length - skip, length - bytes.size()));
        if (span.Kind == SpanKind::FileData) {
            for (std::size_t i = 0; i < take; ++i)
                bytes += PatternByte(span.Entry, skip + i);
        } else {
            std::size_t made = 0;
            if (span.Kind == SpanKind::EndRecords) {
                made = WriteEndRecords(layout.End, record);
            } else {
                const ArchiveEntry& entry = EntryAt(list, span.Entry);
                WriteEntryPath(list, span.Entry, path);
                const ZipEntryFacts facts { path, entry.PathLength, (entry.Flags & EntryIsFolder) != 0,
                    (entry.Flags & EntryPathIsUtf8) != 0, entry.Size, entry.HeaderOffset, entry.ModifiedSeconds,
                    entry.DosTime, entry.Crc };
                made = span.Kind == SpanKind::LocalHeader ? WriteLocalHeader(facts, record)
                                                          : WriteCentralHeader(facts, record);
            }
            Check(made == span.Length);
            bytes.append(reinterpret_cast<const char*>(record) + skip, take);
        }
        at += take;
    }
    return bytes;
}

std::uint32_t LocalDosTime(std::int64_t seconds)
{
    const std::time_t time = seconds;
    std::tm local {};
    if (!localtime_r(&time, &local) || local.tm_year < 80)
        return 0x00210000;
    if (local.tm_year > 207)
        return (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u;
    return static_cast<std::uint32_t>((local.tm_year - 80) << 25 | (local.tm_mon + 1) << 21 | local.tm_mday << 16
        | local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
}

void CheckEntries(const std::vector<httpd::test::ZipReadEntry>& entries, const std::vector<Expected>& expected,
    const ArchiveList& list)
{
    Check(entries.size() == expected.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const httpd::test::ZipReadEntry& entry = entries[i];
        const Expected& want = expected[i];
        Check(entry.Name == want.Path);
        Check(entry.Size == want.Size && entry.CompressedSize == want.Size && entry.Method == 0);
        Check(entry.Crc == want.Crc);
        Check(entry.HeaderOffset == EntryAt(list, static_cast<std::uint32_t>(i)).HeaderOffset);
        const bool utf8 = IsValidUtf8(want.Path.data(), want.Path.size(), Utf8Ending::Complete);
        Check(entry.Flags == (utf8 ? 0x800 : 0));
        Check(entry.DosDateTime == LocalDosTime(want.Modified));
        Check(entry.HasUnixTime == (want.Modified >= 0 && want.Modified <= INT32_MAX));
        Check(!entry.HasUnixTime || entry.UnixTime == want.Modified);
        const bool zip64 = want.Size >= 0xFFFFFFFF || entry.HeaderOffset >= 0xFFFFFFFF;
        Check(entry.VersionNeeded == (zip64 ? 45 : want.IsFolder ? 20 : 10));
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input input { data, size };
    RequestMemory memory;
    const auto list = std::make_unique<ArchiveList>();
    Check(StartArchiveList(*list, "/fuzz", memory));
    std::vector<Expected> expected;
    MakeTree(input, *list, expected);
    const ArchiveLayout layout = LayOutArchive(*list);

    const auto read
        = [&](std::uint64_t position, std::size_t length) { return ReadRange(*list, layout, position, length); };
    std::vector<httpd::test::ZipReadEntry> entries;
    std::string error;
    if (!httpd::test::ReadZipDirectory(layout.Length, read, entries, error))
        std::fprintf(stderr, "the reader found: %s\n", error.c_str());
    Check(error.empty());
    CheckEntries(entries, expected, *list);

    // Each file's bytes, at its start and end, where its data says they are.
    for (std::size_t i = 0; i < entries.size() && i < 64; ++i) {
        const std::uint64_t fileSize = entries[i].Size;
        const std::size_t head = static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, 16));
        const std::string start = read(entries[i].DataOffset, head);
        const std::string end = read(entries[i].DataOffset + fileSize - head, head);
        for (std::size_t k = 0; k < head; ++k) {
            Check(start[k] == PatternByte(static_cast<std::uint32_t>(i), k));
            Check(end[k] == PatternByte(static_cast<std::uint32_t>(i), fileSize - head + k));
        }
    }
    // The same bytes whichever range they are read in: from the input's starts, one
    // range against one that starts a little earlier.
    for (int round = 0; round < 16 && layout.Length > 1; ++round) {
        const std::uint64_t position = (std::uint64_t { input.Word() } << 32 | input.Word()) % layout.Length;
        const std::uint64_t back = std::min<std::uint64_t>(position, input.Byte() * 3);
        const std::size_t length = 1 + input.Byte() * 4;
        const std::string late = read(position, length);
        const std::string early = read(position - back, length + static_cast<std::size_t>(back));
        Check(early.size() >= back && early.substr(static_cast<std::size_t>(back)) == late);
        Check(late.size() == std::min<std::uint64_t>(length, layout.Length - position));
    }
    return 0;
}
