// StartMultipart, FeedMultipart and MultipartComplete.
//
// The content of a part ends where "CR LF -- boundary" begins. A CR stands only at
// the delimiter's start (a boundary holds none), so a partial match that fails
// can start no other match but at a later CR: the held bytes are content, and
// the search goes on from the byte that failed. A piece is searched with memchr
// for CR, so that content passes at the speed of memory.
#include "server/uploads/MultipartReader.h"

#include "server/uploads/FormHeaders.h"

#include <algorithm>
#include <cstring>

namespace {

// Hands on content of a file part; content of other parts and of the preamble is
// dropped.
bool TakeContent(MultipartReader& reader, const char* data, std::size_t length, const MultipartEvents& events)
{
    if (length == 0 || reader.Place != MultipartPlace::Content || !reader.PartIsFile)
        return true;
    if (reader.FilePending) {
        reader.FilePending = false;
        if (!events.FileStarted(events.Context, reader.Name, reader.NameLength))
            return false;
    }
    return events.FileContent(events.Context, data, length);
}

// The part ends at a delimiter. An unused file input (no name, no bytes) is passed
// over; an empty file with a name is still a file.
bool EndPart(MultipartReader& reader, const MultipartEvents& events)
{
    if (reader.Place != MultipartPlace::Content || !reader.PartIsFile)
        return true;
    if (reader.FilePending) {
        reader.FilePending = false;
        if (reader.NameLength == 0)
            return true;
        if (!events.FileStarted(events.Context, reader.Name, reader.NameLength))
            return false;
    }
    return events.FileEnded(events.Context);
}

enum class Step { Continue, Delimiter, Stop };

// Content up to the delimiter, or all of the piece; *used tells how much was taken.
Step ScanContent(
    MultipartReader& reader, const char* data, std::size_t length, const MultipartEvents& events, std::size_t* used)
{
    const char* delimiter = reader.Delimiter;
    if (reader.Matched > 0) {
        const std::size_t wanted = std::min(reader.DelimiterLength - reader.Matched, length);
        if (std::memcmp(data, delimiter + reader.Matched, wanted) == 0) {
            reader.Matched += wanted;
            *used = wanted;
            if (reader.Matched < reader.DelimiterLength)
                return Step::Continue;
            reader.Matched = 0;
            return Step::Delimiter;
        }
        const std::size_t held = reader.Matched;
        reader.Matched = 0;
        if (!TakeContent(reader, delimiter, held, events))
            return Step::Stop;
    }
    std::size_t searched = 0;
    for (;;) {
        const void* found = std::memchr(data + searched, '\r', length - searched);
        const std::size_t cr = found ? static_cast<std::size_t>(static_cast<const char*>(found) - data) : length;
        const std::size_t wanted = std::min(reader.DelimiterLength, length - cr);
        if (cr == length || std::memcmp(data + cr, delimiter, wanted) == 0) {
            if (!TakeContent(reader, data, cr, events))
                return Step::Stop;
            *used = cr + wanted;
            if (cr == length || wanted < reader.DelimiterLength) {
                reader.Matched = wanted;
                return Step::Continue;
            }
            return Step::Delimiter;
        }
        searched = cr + 1;
    }
}

// The bytes after a delimiter: "--" right after it closes the form; else blanks,
// then CR LF (or a bare LF) begin the next part's head. False for anything else.
bool TakeAfterDelimiter(MultipartReader& reader, char c)
{
    if (reader.CrSeen) {
        reader.CrSeen = false;
        reader.Place = MultipartPlace::PartHead;
        return c == '\n';
    }
    if (c == '-' && !reader.BlankSeen) {
        if (reader.DashSeen)
            reader.Place = MultipartPlace::Epilogue;
        reader.DashSeen = true;
        return true;
    }
    if (reader.DashSeen)
        return false;
    if (c == '\r')
        reader.CrSeen = true;
    else if (c == '\n')
        reader.Place = MultipartPlace::PartHead;
    reader.BlankSeen = true;
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

void StartPart(MultipartReader& reader)
{
    reader.LineLength = 0;
    reader.LineTooLong = false;
    reader.PartIsFile = false;
    reader.FilePending = false;
    reader.HasExtendedName = false;
    reader.NameLength = 0;
}

// One byte of a part's head; an empty line ends it. False when a line is too long.
bool TakeHeadByte(MultipartReader& reader, char c)
{
    if (c != '\n') {
        if (reader.LineLength + 1 >= sizeof reader.Line)
            return false;
        reader.Line[reader.LineLength++] = c;
        return true;
    }
    if (reader.LineLength > 0 && reader.Line[reader.LineLength - 1] == '\r')
        --reader.LineLength;
    reader.Line[reader.LineLength] = '\0';
    if (reader.LineLength == 0) {
        reader.Place = MultipartPlace::Content;
        reader.FilePending = reader.PartIsFile;
        return true;
    }
    char name[PartLineCapacity];
    const PartFileName found = ReadPartFileName(reader.Line, name, sizeof name);
    if (found.IsFile && !(reader.HasExtendedName && !found.Extended)) {
        reader.PartIsFile = true;
        reader.HasExtendedName = found.Extended;
        std::memcpy(reader.Name, name, found.Length + 1);
        reader.NameLength = found.Length;
    }
    reader.LineLength = 0;
    return true;
}

}

void StartMultipart(MultipartReader& reader, const char* boundary)
{
    std::strcpy(reader.Delimiter, "\r\n--");
    std::strncat(reader.Delimiter, boundary, BoundaryCapacity - 1);
    reader.DelimiterLength = std::strlen(reader.Delimiter);
    // The first delimiter may open the body without a line end before it.
    reader.Matched = 2;
    reader.Place = MultipartPlace::Preamble;
    reader.DashSeen = false;
    reader.BlankSeen = false;
    reader.CrSeen = false;
    StartPart(reader);
}

MultipartEnd FeedMultipart(MultipartReader& reader, const char* data, std::size_t length, const MultipartEvents& events)
{
    std::size_t at = 0;
    while (at < length && reader.Place != MultipartPlace::Epilogue) {
        if (reader.Place == MultipartPlace::Preamble || reader.Place == MultipartPlace::Content) {
            std::size_t used = 0;
            const Step step = ScanContent(reader, data + at, length - at, events, &used);
            at += used;
            if (step == Step::Stop || (step == Step::Delimiter && !EndPart(reader, events)))
                return MultipartEnd::Stopped;
            if (step == Step::Delimiter) {
                reader.Place = MultipartPlace::AfterDelimiter;
                reader.DashSeen = false;
                reader.BlankSeen = false;
                reader.CrSeen = false;
                StartPart(reader);
            }
        } else if (reader.Place == MultipartPlace::AfterDelimiter) {
            if (!TakeAfterDelimiter(reader, data[at++]))
                return MultipartEnd::Malformed;
        } else if (!TakeHeadByte(reader, data[at++])) {
            return MultipartEnd::Malformed;
        }
    }
    return reader.Place == MultipartPlace::Epilogue ? MultipartEnd::Done : MultipartEnd::More;
}

bool MultipartComplete(const MultipartReader& reader)
{
    return reader.Place == MultipartPlace::Epilogue;
}
