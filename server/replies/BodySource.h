// Where a reply's body comes from: pieces of memory and of open files, one after
// another, so that one sender counts every kind of body as the client receives it.
#pragma once

#include <cstdint>

struct BodyPiece {
    const char* Data; // A piece of memory, when File is NoFile;
    int File; // else bytes of this open file,
    std::uint64_t Offset; // from this offset in it.
    std::uint64_t Length;
    bool AtOffset = false; // The file's position stands at Offset already: no seek.
};

enum class PieceStatus {
    Given, // The piece holds the next bytes.
    Finished, // No bytes are left, and all that was given holds.
    Failed, // The body cannot go on truthfully: the reply ends here.
};

// A source is started once with the bytes the reply sends, asked for pieces until it
// has no more (and once more after the last byte, so that it can still fail), and
// closed once, before the connection is. Next is only asked for a piece after the
// previous one went whole. All run on the connection's thread.
struct BodySource {
    void (*Start)(void* state, std::uint64_t first, std::uint64_t length);
    PieceStatus (*Next)(void* state, BodyPiece* piece);
    void (*Close)(void* state);
    void* State;
};

// One open file at its start (read elsewhere only with pread), sent from the first
// byte asked for; closing the source closes it.
struct FileRange {
    int File;
    std::uint64_t Offset = 0;
    std::uint64_t Length = 0;
    bool Given = false;
};

BodySource FileRangeSource(FileRange& range);
