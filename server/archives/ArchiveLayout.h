// Where every byte of a folder's archive lies, from its list alone: each entry's
// local header and data, then the central directory, then the end records. A range
// that starts deep in the archive is found without making what lies before it.
#pragma once

#include "server/archives/ZipRecords.h"

#include <cstdint>

struct ArchiveList;
struct ArchiveEntry;

struct ArchiveLayout {
    ZipEnd End; // The entry count, and where the central directory starts and how long it is.
    std::uint64_t Length; // The whole archive.
};

// Sets each entry's HeaderOffset and returns the layout.
ArchiveLayout LayOutArchive(ArchiveList& list);

std::size_t LocalHeaderLength(const ArchiveEntry& entry);
std::size_t CentralHeaderLength(const ArchiveEntry& entry);

enum class SpanKind {
    LocalHeader,
    FileData,
    CentralHeader,
    EndRecords,
    Past, // The position lies past the archive's end.
};

// One record or one entry's data: the part of the archive that holds a position.
struct ArchiveSpan {
    SpanKind Kind;
    std::uint32_t Entry; // The entry of a local header, data or central header.
    std::uint64_t Start; // Where the span starts in the archive.
    std::uint64_t Length;
};

// Where the last span was found, so that the next one, a little further on, is
// found in a step; a fresh cursor finds any position.
struct ArchiveCursor {
    bool Placed = false;
    bool InCentral = false;
    std::uint32_t Entry = 0;
    std::uint64_t Start = 0; // Where that entry's local or central header starts.
};

// The span that holds the byte at position. Local headers are found by a binary
// search of the entries' offsets, central headers by adding up their lengths.
ArchiveSpan FindSpan(
    const ArchiveList& list, const ArchiveLayout& layout, ArchiveCursor& cursor, std::uint64_t position);
