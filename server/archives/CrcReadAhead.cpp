// StartCrcReadAhead, NoteSenderPosition and the reader's walk.
#include "server/archives/CrcReadAhead.h"

#include "platform/files/Files.h"
#include "server/archives/ArchiveLayout.h"
#include "server/archives/ArchiveList.h"
#include "server/archives/ArchiveSource.h"
#include "server/archives/FileCrc.h"

#include <system_error>

namespace files = platform::files;

namespace {

constexpr std::size_t ReadAheadBufferSize = 256 * 1024;

// Whether the reader has work in the entry: a file read for its CRC whose local
// header the range holds. Folders and empty files have size 0.
bool NeedsReading(const ArchiveEntry& entry, std::uint64_t first, std::uint64_t end)
{
    return entry.Size > InlineFileLimit && entry.HeaderOffset < end
        && entry.HeaderOffset + LocalHeaderLength(entry) > first;
}

// Waits until the sender is near enough to the offset; false once stopped.
bool WaitForSender(CrcReadAhead& ahead, std::uint64_t offset)
{
    std::unique_lock guard(ahead.ProgressLock);
    ahead.Progressed.wait(
        guard, [&] { return ahead.Stop.load() || offset <= ahead.SenderPosition + CrcReadAheadBytes; });
    return !ahead.Stop.load();
}

// The entry's file, if it is still the version the list saw, read for its CRC.
void ReadEntryCrc(const ArchiveList& list, std::uint32_t index, unsigned char* buffer, const std::atomic<bool>& stop)
{
    char path[ResolvedPathCapacity];
    WriteFileEntryFilePath(list, index, path);
    const files::OpenedPath opened = files::OpenPath(path);
    if (opened.Kind != files::OpenedKind::File)
        return;
    const ArchiveEntry& entry = EntryAt(list, index);
    // Another version is the sender's to find and report.
    if (opened.Facts.Size == entry.Size && opened.Facts.ModifiedSeconds == entry.ModifiedSeconds
        && opened.Facts.ModifiedNanoseconds == entry.ModifiedNanoseconds)
        ReadCrcAhead(opened.File, opened.Facts, buffer, ReadAheadBufferSize, stop);
    files::CloseFile(opened.File);
}

void ReadAhead(CrcReadAhead* ahead)
{
    const std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[ReadAheadBufferSize]);
    if (!buffer)
        return;
    const ArchiveList& list = *ahead->List;
    for (std::uint32_t index = 0; index < list.Count; ++index) {
        const ArchiveEntry& entry = EntryAt(list, index);
        if (entry.HeaderOffset >= ahead->End)
            return;
        if (!NeedsReading(entry, ahead->First, ahead->End))
            continue;
        if (!WaitForSender(*ahead, entry.HeaderOffset))
            return;
        ReadEntryCrc(list, index, buffer.get(), ahead->Stop);
    }
}

}

CrcReadAhead::~CrcReadAhead()
{
    {
        std::lock_guard guard(ProgressLock);
        Stop.store(true);
    }
    Progressed.notify_one();
    if (Reader.joinable())
        Reader.join();
}

std::unique_ptr<CrcReadAhead> StartCrcReadAhead(const ArchiveList& list, std::uint64_t first, std::uint64_t end)
{
    bool needed = false;
    for (std::uint32_t index = 0; index < list.Count && !needed; ++index)
        needed = NeedsReading(EntryAt(list, index), first, end);
    if (!needed)
        return nullptr;
    std::unique_ptr<CrcReadAhead> ahead(new (std::nothrow) CrcReadAhead());
    if (!ahead)
        return nullptr;
    ahead->List = &list;
    ahead->First = first;
    ahead->End = end;
    ahead->SenderPosition = first;
    try {
        ahead->Reader = std::thread(ReadAhead, ahead.get());
    } catch (const std::system_error&) {
        return nullptr; // No thread: the sender reads each CRC itself.
    }
    return ahead;
}

void NoteSenderPosition(CrcReadAhead* ahead, std::uint64_t position)
{
    if (!ahead)
        return;
    {
        std::lock_guard guard(ahead->ProgressLock);
        ahead->SenderPosition = position;
    }
    ahead->Progressed.notify_one();
}
