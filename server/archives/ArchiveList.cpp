/*
 * Builds the entry list of a folder's archive and turns entries back into paths. StartArchiveList
 * comes first, then AppendArchiveEntry adds each folder before what lies in it, because a child
 * refers to its parent by index. An entry stores only its own name; the path writers follow the
 * Parent links and fill the buffer from its end, relying on the PathLength summed at append time.
 * Blocks stay where they are once made, so references to entries survive later appends.
 */
#include "server/archives/ArchiveList.h"

#include "server/archives/ZipRecords.h"
#include "server/replies/RequestMemory.h"
#include "server/text/Utf8.h"

#include <atomic>
#include <cstring>
#include <new>

namespace {

std::atomic<std::uint32_t> EntryLimit { MaxArchiveEntries };
std::atomic<std::uint64_t> ListLimit { MaxArchiveListBytes };

// Small enough that the list of a small folder takes little (64 KiB), large enough
// that a million entries take a thousand blocks.
constexpr std::uint32_t EntriesPerBlock = 1024;
constexpr std::uint32_t NameBlockSize = 16 * 1024;

// Takes a block's memory within the list's own limit and the request's budget.
AppendOutcome TakeBlock(ArchiveList& list, std::uint64_t bytes)
{
    // The list's own limit is asked first, so a list that would grow too large takes nothing more
    // from the request.
    if (list.Bytes + bytes > ArchiveListLimit())
        return AppendOutcome::TooLarge;
    if (!TakeRequestMemory(*list.Memory, bytes))
        return AppendOutcome::OverBudget;
    list.Bytes += bytes;
    return AppendOutcome::Appended;
}

// Room for one more entry and a name of the length; a name never spans two blocks.
AppendOutcome MakeRoom(ArchiveList& list, std::size_t nameLength)
{
    // True at 0, 1024, 2048 and so on, when the entry blocks in use are full or there are none
    // yet.
    if (list.Count % EntriesPerBlock == 0) {
        if (const AppendOutcome taken = TakeBlock(list, EntriesPerBlock * sizeof(ArchiveEntry));
            taken != AppendOutcome::Appended)
            return taken;
        list.EntryBlocks.emplace_back(new (std::nothrow) ArchiveEntry[EntriesPerBlock]);
        if (!list.EntryBlocks.back())
            return AppendOutcome::OverBudget;
    }
    const std::uint32_t inBlock = list.NamesUsed % NameBlockSize;
    // At a block's exact end inBlock is 0, and the second test alone would see free room in a
    // block that was never made; the first test catches that, and the empty list too. With 16380
    // bytes used, a 10-byte name would end at 16390, past 16384, so it opens a new block.
    if (list.NamesUsed == list.NameBlocks.size() * NameBlockSize || inBlock + nameLength > NameBlockSize) {
        if (const AppendOutcome taken = TakeBlock(list, NameBlockSize); taken != AppendOutcome::Appended)
            return taken;
        list.NameBlocks.emplace_back(new (std::nothrow) char[NameBlockSize]);
        if (!list.NameBlocks.back())
            return AppendOutcome::OverBudget;
        // Skips the gap left in the old block: in that example 16380 becomes 16384, the start of
        // block 1.
        list.NamesUsed = static_cast<std::uint32_t>((list.NameBlocks.size() - 1) * NameBlockSize);
    }
    return AppendOutcome::Appended;
}

}

void SetArchiveLimits(std::uint32_t entries, std::uint64_t listBytes)
{
    EntryLimit.store(entries, std::memory_order_relaxed);
    ListLimit.store(listBytes, std::memory_order_relaxed);
}

std::uint32_t ArchiveEntryLimit()
{
    return EntryLimit.load(std::memory_order_relaxed);
}

std::uint64_t ArchiveListLimit()
{
    return ListLimit.load(std::memory_order_relaxed);
}

bool StartArchiveList(ArchiveList& list, const char* folderPath, RequestMemory& memory)
{
    std::size_t length = std::strlen(folderPath);
    while (length > 1 && folderPath[length - 1] == '/')
        --length;
    if (length == 1 && folderPath[0] == '/')
        length = 0; // The root of the file system: its entries' paths start with '/'.
    if (length >= sizeof list.FolderPath)
        return false;
    std::memcpy(list.FolderPath, folderPath, length);
    list.FolderPath[length] = '\0';
    list.FolderPathLength = length;
    // Kept as a pointer, so the memory account must outlive the last append.
    list.Memory = &memory;
    return true;
}

AppendOutcome AppendArchiveEntry(ArchiveList& list, std::uint32_t parent, const char* name, std::size_t nameLength,
    bool isFolder, std::uint64_t size, std::int64_t modifiedSeconds, std::uint32_t modifiedNanoseconds)
{
    const ArchiveEntry* above = parent == NoParent ? nullptr : &EntryAt(list, parent);
    // A folder's PathLength already counts its '/', so b.txt in folder a gives 2 + 5 = 7 for
    // a/b.txt, and a folder b there gives 2 + 1 + 1 = 4 for a/b/.
    const std::size_t pathLength = (above ? above->PathLength : 0) + nameLength + (isFolder ? 1 : 0);
    // The file's own path: the folder's, a '/', the entry's, and a terminator.
    if (nameLength == 0 || nameLength > 255 || list.FolderPathLength + 1 + pathLength >= ResolvedPathCapacity)
        return AppendOutcome::PathTooLong;
    if (list.Count >= ArchiveEntryLimit())
        return AppendOutcome::TooManyEntries;
    if (const AppendOutcome room = MakeRoom(list, nameLength); room != AppendOutcome::Appended)
        return room;
    // Read only after MakeRoom, which may have moved NamesUsed on to a new block.
    const std::uint32_t nameStart = list.NamesUsed;
    std::memcpy(list.NameBlocks[nameStart / NameBlockSize].get() + nameStart % NameBlockSize, name, nameLength);
    list.NamesUsed += static_cast<std::uint32_t>(nameLength);
    // The parent's flag stands for all the names above, so checking this one name settles the
    // whole path.
    const bool utf8 = IsValidUtf8(name, nameLength, Utf8Ending::Complete) && (!above || above->Flags & EntryPathIsUtf8);
    ArchiveEntry& entry = list.EntryBlocks[list.Count / EntriesPerBlock][list.Count % EntriesPerBlock];
    entry = ArchiveEntry { isFolder ? 0 : size, 0, modifiedSeconds, modifiedNanoseconds, parent, nameStart,
        static_cast<std::uint16_t>(pathLength), static_cast<std::uint8_t>(nameLength),
        static_cast<std::uint8_t>((isFolder ? EntryIsFolder : 0) | (utf8 ? EntryPathIsUtf8 : 0)), 0,
        DosDateTime(modifiedSeconds) };
    // Raised last: until here Count is the new entry's own index, and a refused entry leaves it
    // unchanged.
    ++list.Count;
    return AppendOutcome::Appended;
}

ArchiveEntry& EntryAt(ArchiveList& list, std::uint32_t index)
{
    return list.EntryBlocks[index / EntriesPerBlock][index % EntriesPerBlock];
}

const ArchiveEntry& EntryAt(const ArchiveList& list, std::uint32_t index)
{
    return list.EntryBlocks[index / EntriesPerBlock][index % EntriesPerBlock];
}

const char* EntryName(const ArchiveList& list, const ArchiveEntry& entry)
{
    // No terminator follows the name, so callers must read exactly NameLength bytes.
    return list.NameBlocks[entry.NameStart / NameBlockSize].get() + entry.NameStart % NameBlockSize;
}

namespace {

// Writes the names from the entry up to the archived folder backwards from end: the
// entry's own name, then each folder's above it. Reads only what the list fixed
// when it was made, never an entry's flags.
void WriteNamesBack(const ArchiveList& list, const ArchiveEntry* entry, char* out, std::size_t end)
{
    for (;;) {
        // For a/b.txt, end runs 7, 2, 1, 0: b.txt goes to 2, the '/' to 1 and a to 0.
        end -= entry->NameLength;
        std::memcpy(out + end, EntryName(list, *entry), entry->NameLength);
        if (entry->Parent == NoParent)
            return;
        out[--end] = '/';
        entry = &EntryAt(list, entry->Parent);
    }
}

}

void WriteEntryPath(const ArchiveList& list, std::uint32_t index, char* out)
{
    const ArchiveEntry& entry = EntryAt(list, index);
    std::size_t end = entry.PathLength;
    // PathLength counts a folder's closing '/', which WriteNamesBack leaves out for the entry it
    // starts from.
    if (IsFolder(entry))
        out[--end] = '/';
    WriteNamesBack(list, &entry, out, end);
}

void WriteEntryFilePath(const ArchiveList& list, std::uint32_t index, char (&out)[ResolvedPathCapacity])
{
    std::memcpy(out, list.FolderPath, list.FolderPathLength);
    out[list.FolderPathLength] = '/';
    WriteEntryPath(list, index, out + list.FolderPathLength + 1);
    const ArchiveEntry& entry = EntryAt(list, index);
    std::size_t end = list.FolderPathLength + 1 + entry.PathLength;
    // The terminator replaces a folder's closing '/': /srv and a/ give end 7, then 6, and the path
    // /srv/a.
    if (IsFolder(entry))
        --end;
    out[end] = '\0';
}

void WriteFileEntryFilePath(const ArchiveList& list, std::uint32_t index, char (&out)[ResolvedPathCapacity])
{
    std::memcpy(out, list.FolderPath, list.FolderPathLength);
    out[list.FolderPathLength] = '/';
    const ArchiveEntry& entry = EntryAt(list, index);
    const std::size_t start = list.FolderPathLength + 1;
    // Takes PathLength as the end of the names, which holds for a file alone: a folder's names
    // would land one byte late and leave out[start] unwritten.
    WriteNamesBack(list, &entry, out + start, entry.PathLength);
    out[start + entry.PathLength] = '\0';
}
