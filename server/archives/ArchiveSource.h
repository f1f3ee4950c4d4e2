// The bytes of a folder's archive as a reply's body: headers, the central directory
// and the end records made from the list as they go out, small files read into the
// same pieces, and larger files sent from the files themselves. A range starts
// where its first byte lies, without making or reading what lies before it.
#pragma once

#include "platform/files/Files.h"
#include "server/archives/ArchiveLayout.h"
#include "server/archives/CrcReadAhead.h"
#include "server/replies/BodySource.h"
#include "server/replies/MapUrlToPath.h"

#include <cstdint>
#include <memory>

struct ArchiveList;

// A file of at most this size goes out in a piece of memory with its header, read
// once for its bytes and its CRC together; a larger one is read for its CRC when
// the CRC is not known and then sent from the file.
constexpr std::uint64_t InlineFileLimit = 64 * 1024;
// The memory that pieces are made in: room for many small files' records, or for
// the range when it is shorter, but always for the largest one record can be.
constexpr std::size_t ArchivePieceCapacity = 256 * 1024;
constexpr std::size_t SmallestPieceCapacity = LongestLocalHeader + InlineFileLimit;

struct ArchiveSource {
    ArchiveList* List; // Each CRC found is kept in its entry.
    const ArchiveLayout* Layout;
    int Socket; // The client's connection, looked at while another request computes a CRC.
    std::uint64_t Position = 0; // The next byte to give, and the end of the range.
    std::uint64_t End = 0;
    ArchiveCursor Cursor;
    int OpenFile = platform::files::NoFile; // A file whose data is being given.
    platform::files::FileFacts OpenFacts {};
    std::uint64_t OpenDataEnd = 0; // Where its data ends in the archive.
    std::unique_ptr<unsigned char[]> Piece; // The memory pieces are made here,
    std::size_t PieceCapacity = 0; // of this size.
    std::unique_ptr<unsigned char[]> CrcSpace; // Read space for the CRCs of the central directory.
    char Path[ResolvedPathCapacity]; // The last file opened.
    char Name[ResolvedPathCapacity]; // The last entry's path in the archive.
    std::unique_ptr<CrcReadAhead> ReadAhead; // Reads CRCs ahead of the sender, or null.
};

// The source for the archive of the list and layout, sent on socket. The source
// and what it is given must stay while the reply is sent.
BodySource ArchiveBody(ArchiveSource& source, ArchiveList& list, const ArchiveLayout& layout, int socket);
