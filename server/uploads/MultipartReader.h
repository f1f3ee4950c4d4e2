// A streaming reader of a multipart/form-data body: fed the body in pieces of any
// size, split anywhere (inside a boundary too), it hands on each file part's name
// and content as they pass and keeps no more than a part's head line.
#pragma once

#include <cstddef>
#include <cstdint>

// A boundary has 1 to 70 characters ([RFC2046] 5.1.1).
constexpr std::size_t BoundaryCapacity = 71;
// One line of a part's head, and a file's name as sent.
constexpr std::size_t PartLineCapacity = 8 * 1024;

// What the reader hands on; each returns false to stop the reading there. A file
// part with an empty name and no bytes (an unused input) is passed over; fields
// that are not files are not handed on.
struct MultipartEvents {
    // A file part begins: its name as sent (filename*, else filename, decoded).
    bool (*FileStarted)(void* context, const char* name, std::size_t nameLength);
    bool (*FileContent)(void* context, const char* data, std::size_t length);
    bool (*FileEnded)(void* context);
    void* Context;
};

enum class MultipartPlace { Preamble, AfterDelimiter, PartHead, Content, Epilogue };

struct MultipartReader {
    char Delimiter[4 + BoundaryCapacity]; // CR LF "--" and the boundary.
    std::size_t DelimiterLength;
    std::size_t Matched; // Bytes of the delimiter seen at the end of the last piece.
    MultipartPlace Place;
    bool DashSeen; // Right after a delimiter: one '-' of the closing "--".
    bool BlankSeen; // After a delimiter: a blank, so no "--" can follow.
    bool CrSeen; // A CR that must be followed by LF.
    char Line[PartLineCapacity];
    std::size_t LineLength;
    bool LineTooLong;
    bool PartIsFile;
    bool FilePending; // A file part whose FileStarted has not been handed on yet.
    bool HasExtendedName; // The name came from filename*, which wins over filename.
    char Name[PartLineCapacity];
    std::size_t NameLength;
};

// A reader before the body's first byte, for a boundary of 1 to 70 characters
// without CR or LF (as ReadFormBoundary gives).
void StartMultipart(MultipartReader& reader, const char* boundary);

enum class MultipartEnd {
    More, // All of the piece was taken; the body goes on.
    Done, // The closing delimiter has passed: what follows is ignored.
    Malformed, // No form this reader can read.
    Stopped, // An event asked to stop.
};

// Takes the next piece of the body.
MultipartEnd FeedMultipart(
    MultipartReader& reader, const char* data, std::size_t length, const MultipartEvents& events);

// Whether the body, now at its end, was a whole form: its closing delimiter passed.
bool MultipartComplete(const MultipartReader& reader);
