#include "server/replies/BodySource.h"

#include "platform/files/Files.h"

namespace {

void StartRange(void* state, std::uint64_t first, std::uint64_t length)
{
    auto* range = static_cast<FileRange*>(state);
    range->Offset = first;
    range->Length = length;
}

PieceStatus NextOfRange(void* state, BodyPiece* piece)
{
    auto* range = static_cast<FileRange*>(state);
    if (range->Given || range->Length == 0)
        return PieceStatus::Finished;
    range->Given = true;
    // The reply's file was opened for it and is read elsewhere only with pread, so
    // it stands at its start: a whole file needs no seek.
    *piece = BodyPiece { nullptr, range->File, range->Offset, range->Length, range->Offset == 0 };
    return PieceStatus::Given;
}

void CloseRange(void* state)
{
    platform::files::CloseFile(static_cast<FileRange*>(state)->File);
}

}

BodySource FileRangeSource(FileRange& range)
{
    return BodySource { StartRange, NextOfRange, CloseRange, &range };
}
