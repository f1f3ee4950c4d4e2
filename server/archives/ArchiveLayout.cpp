/*
 * Maps a byte position in a zip archive to the record or file data that holds it, reading only the
 * entry list. LayOutArchive must run first: it sums lengths to fix each HeaderOffset and the
 * totals that FindSpan compares positions with. FindSpan then passes the position to the local or
 * the central search, and both leave their place in the caller's cursor, where a reader moving
 * forward resumes.
 */
#include "server/archives/ArchiveLayout.h"

#include "server/archives/ArchiveList.h"

namespace {

std::uint64_t LocalRecordLength(const ArchiveEntry& entry)
{
    return LocalHeaderLength(entry) + entry.Size;
}

// The last entry whose local header starts at or before position.
std::uint32_t FindLocalEntry(const ArchiveList& list, std::uint64_t position)
{
    std::uint32_t low = 0, high = list.Count; // The answer lies in [low, high).
    // EntryAt(low) starts at or before position throughout: entry 0 starts at 0, and an empty list
    // never gets here, as its CentralStart is 0. With offsets 0, 100 and 250 and position 120, low
    // becomes 1, then high becomes 2, and entry 1 is the answer.
    while (high - low > 1) {
        const std::uint32_t middle = low + (high - low) / 2;
        if (EntryAt(list, middle).HeaderOffset <= position)
            low = middle;
        else
            high = middle;
    }
    return low;
}

ArchiveSpan LocalSpan(const ArchiveList& list, ArchiveCursor& cursor, std::uint64_t position)
{
    const bool ahead = cursor.Placed && !cursor.InCentral && cursor.Start <= position;
    std::uint32_t index = ahead ? cursor.Entry : FindLocalEntry(list, position);
    // A little further on: a step or two through the entries.
    while (index + 1 < list.Count && EntryAt(list, index + 1).HeaderOffset <= position)
        ++index;
    const ArchiveEntry& entry = EntryAt(list, index);
    cursor = ArchiveCursor { true, false, index, entry.HeaderOffset };
    const std::uint64_t dataStart = entry.HeaderOffset + LocalHeaderLength(entry);
    if (position < dataStart)
        return ArchiveSpan { SpanKind::LocalHeader, index, entry.HeaderOffset, dataStart - entry.HeaderOffset };
    // An entry without data never ends up here: whatever follows it starts at its dataStart, so
    // the steps above have already moved on.
    return ArchiveSpan { SpanKind::FileData, index, dataStart, entry.Size };
}

ArchiveSpan CentralSpan(
    const ArchiveList& list, const ArchiveLayout& layout, ArchiveCursor& cursor, std::uint64_t position)
{
    // Central headers have no stored offset, so a move backwards has to count again from entry 0.
    if (!cursor.Placed || !cursor.InCentral || cursor.Start > position)
        cursor = ArchiveCursor { true, true, 0, layout.End.CentralStart };
    // Needs no check against Count: FindSpan admits only positions before centralEnd, and
    // CentralSize is the sum of these same lengths.
    for (;;) {
        const std::uint64_t length = CentralHeaderLength(EntryAt(list, cursor.Entry));
        if (position < cursor.Start + length)
            return ArchiveSpan { SpanKind::CentralHeader, cursor.Entry, cursor.Start, length };
        cursor.Start += length;
        ++cursor.Entry;
    }
}

}

std::size_t LocalHeaderLength(const ArchiveEntry& entry)
{
    return LocalHeaderLength(entry.PathLength, entry.Size, entry.ModifiedSeconds);
}

std::size_t CentralHeaderLength(const ArchiveEntry& entry)
{
    return CentralHeaderLength(entry.PathLength, entry.Size, entry.HeaderOffset, entry.ModifiedSeconds);
}

ArchiveLayout LayOutArchive(ArchiveList& list)
{
    std::uint64_t offset = 0, centralSize = 0;
    for (std::uint32_t index = 0; index < list.Count; ++index) {
        ArchiveEntry& entry = EntryAt(list, index);
        entry.HeaderOffset = offset;
        offset += LocalRecordLength(entry);
        // HeaderOffset has to be set by now, since the central header's length is computed from
        // it.
        centralSize += CentralHeaderLength(entry);
    }
    ArchiveLayout layout { ZipEnd { list.Count, offset, centralSize }, 0 };
    layout.Length = offset + centralSize + EndRecordsLength(layout.End);
    return layout;
}

ArchiveSpan FindSpan(
    const ArchiveList& list, const ArchiveLayout& layout, ArchiveCursor& cursor, std::uint64_t position)
{
    const std::uint64_t centralEnd = layout.End.CentralStart + layout.End.CentralSize;
    if (position < layout.End.CentralStart)
        return LocalSpan(list, cursor, position);
    if (position < centralEnd)
        return CentralSpan(list, layout, cursor, position);
    if (position < layout.Length)
        return ArchiveSpan { SpanKind::EndRecords, 0, centralEnd, layout.Length - centralEnd };
    return ArchiveSpan { SpanKind::Past, 0, layout.Length, 0 };
}
