// The list of a folder's archive: every entry below the folder, made once per
// request, from which the archive's layout, length and validators follow without
// reading a file. Entries sit in blocks of fixed size and their names in blocks of
// bytes, so that the list grows without copies and its memory is exactly what its
// blocks take, each taken from the request's memory before it is made.
#pragma once

#include "server/replies/MapUrlToPath.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct RequestMemory;

// A folder's archive holds at most this many entries, and its list at most this
// much memory: about 48 bytes an entry and its name.
constexpr std::uint32_t MaxArchiveEntries = 1'000'000;
constexpr std::uint64_t MaxArchiveListBytes = 64ull << 20;

// The limits in force: those above, or smaller ones that a test sets so that a
// small folder reaches them.
void SetArchiveLimits(std::uint32_t entries, std::uint64_t listBytes);
std::uint32_t ArchiveEntryLimit();
std::uint64_t ArchiveListLimit();

constexpr std::uint32_t NoParent = UINT32_MAX;

enum EntryFlag : std::uint8_t {
    EntryIsFolder = 1,
    EntryPathIsUtf8 = 2, // The whole path, not only the entry's own name.
    EntryCrcKnown = 4,
};

struct ArchiveEntry {
    std::uint64_t Size; // 0 for a folder.
    std::uint64_t HeaderOffset; // Where its local header starts; set by the layout.
    std::int64_t ModifiedSeconds;
    std::uint32_t ModifiedNanoseconds;
    std::uint32_t Parent; // The folder entry it lies in, or NoParent.
    std::uint32_t NameStart; // Its own name, in the list's name blocks.
    std::uint16_t PathLength; // Its path in the archive, a folder's '/' included.
    std::uint8_t NameLength;
    std::uint8_t Flags;
    std::uint32_t Crc; // Once EntryCrcKnown is set.
    std::uint32_t DosTime; // ModifiedSeconds as MS-DOS fields in local time, made once.
};

inline bool IsFolder(const ArchiveEntry& entry)
{
    return (entry.Flags & EntryIsFolder) != 0;
}

struct ArchiveList {
    char FolderPath[ResolvedPathCapacity]; // The archived folder, without a trailing '/'.
    std::size_t FolderPathLength = 0;
    std::int64_t FolderModifiedSeconds = 0; // The archived folder's own time.
    std::uint32_t Count = 0;
    std::uint64_t Bytes = 0; // What the blocks take.
    RequestMemory* Memory = nullptr; // Where the blocks' memory is taken from.
    std::vector<std::unique_ptr<ArchiveEntry[]>> EntryBlocks;
    std::vector<std::unique_ptr<char[]>> NameBlocks;
    std::uint32_t NamesUsed = 0; // Bytes used of the name blocks, the last one's gaps included.
};

// Starts an empty list of the folder at folderPath; false when the path, without
// its trailing '/', does not fit.
bool StartArchiveList(ArchiveList& list, const char* folderPath, RequestMemory& memory);

enum class AppendOutcome {
    Appended,
    PathTooLong, // Its path would not fit a path of the system: left out.
    TooManyEntries, // One more than the limit.
    TooLarge, // The list would take more than its limit.
    OverBudget, // The request's memory was refused.
};

// Appends an entry below parent (or NoParent) with its own name (1 to 255 bytes).
AppendOutcome AppendArchiveEntry(ArchiveList& list, std::uint32_t parent, const char* name, std::size_t nameLength,
    bool isFolder, std::uint64_t size, std::int64_t modifiedSeconds, std::uint32_t modifiedNanoseconds);

ArchiveEntry& EntryAt(ArchiveList& list, std::uint32_t index);
const ArchiveEntry& EntryAt(const ArchiveList& list, std::uint32_t index);
const char* EntryName(const ArchiveList& list, const ArchiveEntry& entry);

// Writes the entry's path in the archive (PathLength bytes, no terminator) to out.
void WriteEntryPath(const ArchiveList& list, std::uint32_t index, char* out);

// Writes the entry's file's absolute path, terminated, to out; its PathLength and
// the folder's path always fit ResolvedPathCapacity.
void WriteEntryFilePath(const ArchiveList& list, std::uint32_t index, char (&out)[ResolvedPathCapacity]);

// WriteEntryFilePath for an entry that is a file, which reads nothing that the
// sender changes (the entry's flags), so that another thread may call it meanwhile.
void WriteFileEntryFilePath(const ArchiveList& list, std::uint32_t index, char (&out)[ResolvedPathCapacity]);
