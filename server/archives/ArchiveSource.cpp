// ArchiveBody. Each piece is made when the one before it has gone: as many records
// as fit one piece of memory (a folder's or a small file's header with the file's
// bytes, central headers, the end records), or a larger file's header alone and then
// its data as a range of the file. Every file is opened again when its bytes go out
// and must still be the version that the list saw (size and time); one that is
// not, or cannot be read, ends the archive there, before an entry whose size or CRC
// would be wrong goes out. A file sent from itself is looked at again once its data
// has gone.
#include "server/archives/ArchiveSource.h"

#include "server/archives/ArchiveList.h"
#include "server/archives/CrcCache.h"
#include "server/archives/FileCrc.h"

#include <algorithm>

namespace files = platform::files;

namespace {

constexpr std::size_t CrcSpaceSize = 128 * 1024;

static_assert(ArchivePieceCapacity >= SmallestPieceCapacity, "A small file's record fits every piece.");

bool MatchesEntry(const files::FileFacts& facts, const ArchiveEntry& entry)
{
    return facts.Size == entry.Size && facts.ModifiedSeconds == entry.ModifiedSeconds
        && facts.ModifiedNanoseconds == entry.ModifiedNanoseconds;
}

void KeepCrc(ArchiveEntry& entry, std::uint32_t crc)
{
    entry.Crc = crc;
    entry.Flags |= EntryCrcKnown;
}

// Opens the entry's file, which must still be the version the list saw; NoFile when
// it is not, or cannot be opened.
int OpenEntryFile(ArchiveSource& source, std::uint32_t index, files::FileFacts* facts)
{
    WriteEntryFilePath(*source.List, index, source.Path);
    const files::OpenedPath opened = files::OpenPath(source.Path);
    if (opened.Kind != files::OpenedKind::File)
        return files::NoFile;
    if (!MatchesEntry(opened.Facts, EntryAt(*source.List, index))) {
        files::CloseFile(opened.File);
        return files::NoFile;
    }
    *facts = opened.Facts;
    return opened.File;
}

// A small file's bytes, read to their place in the piece, and its CRC from them
// unless the table knows it; false when the file changed or could not be read.
bool ReadSmallFile(ArchiveSource& source, std::uint32_t index, unsigned char* bytes)
{
    ArchiveEntry& entry = EntryAt(*source.List, index);
    files::FileFacts facts {};
    const int file = OpenEntryFile(source, index, &facts);
    if (file == files::NoFile)
        return false;
    std::uint64_t got = 0;
    while (got < entry.Size) {
        const std::size_t read = files::ReadAt(file, got, bytes + got, static_cast<std::size_t>(entry.Size - got));
        if (read == 0)
            break;
        got += read;
    }
    const bool whole = got == entry.Size && SameVersion(files::GetFileFacts(file), facts);
    files::CloseFile(file);
    if (!whole)
        return false;
    std::uint32_t crc = 0;
    const CrcClaim claim = entry.Size == 0 ? CrcClaim::Known : ClaimCrc(facts, &crc);
    if (claim != CrcClaim::Known) {
        crc = ExtendCrc32(0, bytes, static_cast<std::size_t>(entry.Size));
        if (claim == CrcClaim::Yours)
            StoreCrc(facts, crc);
    }
    KeepCrc(entry, crc);
    return true;
}

// Opens a file whose data is given from the file itself.
bool OpenForData(ArchiveSource& source, std::uint32_t index)
{
    if (source.OpenFile != files::NoFile)
        return true;
    source.OpenFile = OpenEntryFile(source, index, &source.OpenFacts);
    const ArchiveEntry& entry = EntryAt(*source.List, index);
    source.OpenDataEnd = entry.HeaderOffset + LocalHeaderLength(entry) + entry.Size;
    return source.OpenFile != files::NoFile;
}

// Closes the file given from itself once its data has gone or the range has ended;
// false when it changed meanwhile, so that what was sent of it is no one version.
bool FinishOpenFile(ArchiveSource& source)
{
    if (source.OpenFile == files::NoFile || (source.Position < source.OpenDataEnd && source.Position < source.End))
        return true;
    const bool unchanged = SameVersion(files::GetFileFacts(source.OpenFile), source.OpenFacts);
    files::CloseFile(source.OpenFile);
    source.OpenFile = files::NoFile;
    return unchanged;
}

// The entry's CRC for its central header: from the list, the table, or its file.
bool KnowCrc(ArchiveSource& source, std::uint32_t index)
{
    ArchiveEntry& entry = EntryAt(*source.List, index);
    if ((entry.Flags & EntryCrcKnown) || IsFolder(entry) || entry.Size == 0)
        return true;
    files::FileFacts facts {};
    const int file = OpenEntryFile(source, index, &facts);
    if (file == files::NoFile)
        return false;
    if (!source.CrcSpace)
        source.CrcSpace.reset(new unsigned char[CrcSpaceSize]);
    std::uint32_t crc = 0;
    const CrcOutcome outcome = CrcOfOpenFile(file, facts, source.CrcSpace.get(), CrcSpaceSize, source.Socket, &crc);
    files::CloseFile(file);
    if (outcome != CrcOutcome::Known)
        return false;
    KeepCrc(entry, crc);
    return true;
}

ZipEntryFacts FactsForRecord(ArchiveSource& source, std::uint32_t index)
{
    const ArchiveEntry& entry = EntryAt(*source.List, index);
    WriteEntryPath(*source.List, index, source.Name);
    return ZipEntryFacts { source.Name, entry.PathLength, IsFolder(entry), (entry.Flags & EntryPathIsUtf8) != 0,
        entry.Size, entry.HeaderOffset, entry.ModifiedSeconds, entry.DosTime, entry.Crc };
}

// The records being made into the piece: what of the piece is filled, and where
// the archive's bytes of it begin (a range may start inside the first record).
struct PieceFill {
    std::size_t Capacity;
    std::size_t Filled = 0;
    std::size_t Skip = 0;
    std::uint64_t At; // The archive's offset of the next byte to make.
};

// Whether a record of the span's length fits; a record that starts the piece
// fits always, and the range's first byte may lie inside it.
bool Fits(PieceFill& fill, const ArchiveSpan& span, std::size_t length)
{
    if (fill.Filled == 0) {
        fill.Skip = static_cast<std::size_t>(fill.At - span.Start);
        return true;
    }
    return fill.Filled + length <= fill.Capacity;
}

enum class Made { More, PieceDone, Failed };

// Makes one local header, with a small file's bytes, into the piece.
Made MakeLocalRecord(ArchiveSource& source, PieceFill& fill, const ArchiveSpan& span)
{
    unsigned char* piece = source.Piece.get();
    const ArchiveEntry& entry = EntryAt(*source.List, span.Entry);
    if (IsFolder(entry) || entry.Size <= InlineFileLimit) {
        const std::size_t length = static_cast<std::size_t>(span.Length + entry.Size);
        if (!Fits(fill, span, length))
            return Made::PieceDone;
        if (!IsFolder(entry) && !ReadSmallFile(source, span.Entry, piece + fill.Filled + span.Length))
            return Made::Failed;
        WriteLocalHeader(FactsForRecord(source, span.Entry), piece + fill.Filled);
        fill.Filled += length;
        fill.At = span.Start + length;
        return Made::More;
    }
    // A larger file's header goes alone, its CRC read first through the piece's own
    // memory, and its data follows from the file.
    if (fill.Filled > 0)
        return Made::PieceDone;
    std::uint32_t crc = 0;
    if (!OpenForData(source, span.Entry)
        || CrcOfOpenFile(source.OpenFile, source.OpenFacts, piece, fill.Capacity, source.Socket, &crc)
            != CrcOutcome::Known)
        return Made::Failed;
    KeepCrc(EntryAt(*source.List, span.Entry), crc);
    (void)Fits(fill, span, static_cast<std::size_t>(span.Length));
    fill.Filled = WriteLocalHeader(FactsForRecord(source, span.Entry), piece);
    fill.At = span.Start + span.Length;
    return Made::PieceDone;
}

Made MakeRecord(ArchiveSource& source, PieceFill& fill, const ArchiveSpan& span)
{
    unsigned char* piece = source.Piece.get();
    switch (span.Kind) {
    case SpanKind::LocalHeader:
        return MakeLocalRecord(source, fill, span);
    case SpanKind::CentralHeader:
        if (!Fits(fill, span, static_cast<std::size_t>(span.Length)))
            return Made::PieceDone;
        if (!KnowCrc(source, span.Entry))
            return Made::Failed;
        fill.Filled += WriteCentralHeader(FactsForRecord(source, span.Entry), piece + fill.Filled);
        break;
    case SpanKind::EndRecords:
        if (!Fits(fill, span, static_cast<std::size_t>(span.Length)))
            return Made::PieceDone;
        fill.Filled += WriteEndRecords(source.Layout->End, piece + fill.Filled);
        break;
    case SpanKind::FileData:
    case SpanKind::Past:
        return Made::PieceDone;
    }
    fill.At = span.Start + span.Length;
    return Made::More;
}

// A file's data, from the file itself, up to its end or the range's.
PieceStatus GiveFileData(ArchiveSource& source, const ArchiveSpan& span, BodyPiece* piece)
{
    if (!OpenForData(source, span.Entry))
        return PieceStatus::Failed;
    const std::uint64_t end = std::min(span.Start + span.Length, source.End);
    *piece = BodyPiece { nullptr, source.OpenFile, source.Position - span.Start, end - source.Position };
    source.Position = end;
    NoteSenderPosition(source.ReadAhead.get(), source.Position);
    return PieceStatus::Given;
}

void StartArchive(void* state, std::uint64_t first, std::uint64_t length)
{
    auto& source = *static_cast<ArchiveSource*>(state);
    source.Position = first;
    source.End = first + length;
    source.PieceCapacity
        = static_cast<std::size_t>(std::clamp<std::uint64_t>(length, SmallestPieceCapacity, ArchivePieceCapacity));
    source.Piece.reset(new unsigned char[source.PieceCapacity]);
    source.ReadAhead = StartCrcReadAhead(*source.List, first, source.End);
}

PieceStatus NextArchivePiece(void* state, BodyPiece* piece)
{
    auto& source = *static_cast<ArchiveSource*>(state);
    if (!FinishOpenFile(source))
        return PieceStatus::Failed;
    if (source.Position >= source.End)
        return PieceStatus::Finished;
    PieceFill fill { source.PieceCapacity, 0, 0, source.Position };
    while (fill.At < source.End) {
        const ArchiveSpan span = FindSpan(*source.List, *source.Layout, source.Cursor, fill.At);
        if (span.Kind == SpanKind::FileData && fill.Filled == 0)
            return GiveFileData(source, span, piece);
        const Made made = MakeRecord(source, fill, span);
        if (made == Made::Failed)
            return PieceStatus::Failed;
        if (made == Made::PieceDone)
            break;
    }
    const std::uint64_t length = std::min<std::uint64_t>(fill.Filled - fill.Skip, source.End - source.Position);
    if (length == 0)
        return PieceStatus::Failed; // Nothing to give short of the range's end: never so with a true layout.
    *piece = BodyPiece { reinterpret_cast<const char*>(source.Piece.get() + fill.Skip), files::NoFile, 0, length };
    source.Position += length;
    NoteSenderPosition(source.ReadAhead.get(), source.Position);
    return PieceStatus::Given;
}

void CloseArchive(void* state)
{
    auto& source = *static_cast<ArchiveSource*>(state);
    files::CloseFile(source.OpenFile);
    source.OpenFile = files::NoFile;
    source.ReadAhead.reset();
}

}

BodySource ArchiveBody(ArchiveSource& source, ArchiveList& list, const ArchiveLayout& layout, int socket)
{
    source.List = &list;
    source.Layout = &layout;
    source.Socket = socket;
    return BodySource { StartArchive, NextArchivePiece, CloseArchive, &source };
}
