// Fuzzes the streaming form reader: the first byte chooses the boundary's length,
// the next bytes its characters, the rest is the body. The body is fed whole, cut
// in two at every place (the first 600 places of a longer one, and some beyond), a
// byte at a time, and in pieces of odd sizes; every feeding must give what a plain
// reader of the whole body in memory gives: the same files, with the same names and
// contents, and the same verdict on whether the form was whole.
#include "server/uploads/FormHeaders.h"
#include "server/uploads/MultipartReader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

struct FileSeen {
    std::string Name;
    std::string Content;
    bool operator==(const FileSeen&) const = default;
};

struct FormSeen {
    std::vector<FileSeen> Files; // The files that ended.
    bool Whole;
    bool operator==(const FormSeen&) const = default;
};

// The plain reader: searches the whole body held in memory.
struct PlainReader {
    std::string Body; // CR LF, then the body: the first delimiter may open it.
    std::string Delimiter;
    FormSeen Seen { {}, false };

    // Reads a part's head from at; false when it is no head the reader takes.
    bool ReadHead(std::size_t& at, bool& isFile, bool& extended, std::string& name)
    {
        for (;;) {
            const std::size_t end = Body.find('\n', at);
            if (end == std::string::npos || end - at >= PartLineCapacity)
                return false;
            std::string line = Body.substr(at, end - at);
            at = end + 1;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.empty())
                return true;
            std::vector<char> found(PartLineCapacity);
            const PartFileName part = ReadPartFileName(line.c_str(), found.data(), found.size());
            if (part.IsFile && !(extended && !part.Extended)) {
                isFile = true;
                extended = part.Extended;
                name.assign(found.data(), part.Length);
            }
        }
    }

    // After a delimiter: "--" closes; blanks, then CR LF or LF, open a head.
    int AfterDelimiter(std::size_t& at)
    {
        if (Body.compare(at, 2, "--") == 0)
            return 1;
        while (at < Body.size() && (Body[at] == ' ' || Body[at] == '\t'))
            ++at;
        if (Body.compare(at, 2, "\r\n") == 0) {
            at += 2;
            return 0;
        }
        if (at < Body.size() && Body[at] == '\n') {
            ++at;
            return 0;
        }
        return -1;
    }

    void Read()
    {
        std::size_t found = Body.find(Delimiter);
        while (found != std::string::npos) {
            std::size_t at = found + Delimiter.size();
            const int after = AfterDelimiter(at);
            if (after != 0) {
                Seen.Whole = after == 1;
                return;
            }
            bool isFile = false, extended = false;
            std::string name;
            if (!ReadHead(at, isFile, extended, name))
                return;
            found = Body.find(Delimiter, at);
            if (found == std::string::npos)
                return;
            const std::string content = Body.substr(at, found - at);
            if (isFile && !(name.empty() && content.empty()))
                Seen.Files.push_back({ name, content });
        }
    }
};

struct Streamed {
    std::vector<FileSeen> Files;
    std::vector<bool> Ended;
};

bool Started(void* context, const char* name, std::size_t length)
{
    auto* streamed = static_cast<Streamed*>(context);
    streamed->Files.push_back({ std::string(name, length), "" });
    streamed->Ended.push_back(false);
    return true;
}

bool Content(void* context, const char* data, std::size_t length)
{
    auto* streamed = static_cast<Streamed*>(context);
    Check(!streamed->Files.empty() && !streamed->Ended.back() && length > 0);
    streamed->Files.back().Content.append(data, length);
    return true;
}

bool Ended(void* context)
{
    auto* streamed = static_cast<Streamed*>(context);
    Check(!streamed->Ended.empty() && !streamed->Ended.back());
    streamed->Ended.back() = true;
    return true;
}

// Feeds the body in pieces ending at the places given, then at its end.
FormSeen Stream(const std::string& body, const char* boundary, const std::vector<std::size_t>& places)
{
    auto reader = std::make_unique<MultipartReader>();
    StartMultipart(*reader, boundary);
    Streamed streamed;
    const MultipartEvents events { Started, Content, Ended, &streamed };
    std::size_t from = 0;
    bool malformed = false;
    std::vector<std::size_t> ends = places;
    ends.push_back(body.size());
    for (std::size_t to : ends) {
        const MultipartEnd end = FeedMultipart(*reader, body.data() + from, to - from, events);
        Check(end != MultipartEnd::Stopped);
        from = to;
        if (end == MultipartEnd::Malformed) {
            malformed = true;
            break;
        }
    }
    FormSeen seen { {}, !malformed && MultipartComplete(*reader) };
    for (std::size_t index = 0; index < streamed.Files.size(); ++index) {
        if (streamed.Ended[index])
            seen.Files.push_back(streamed.Files[index]);
    }
    return seen;
}

const char BoundaryCharacters[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ'()+_,-./:=? ";

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::size_t boundaryLength = 1 + data[0] % 70;
    if (size < 1 + boundaryLength)
        return 0;
    std::string boundary;
    for (std::size_t at = 0; at < boundaryLength; ++at)
        boundary += BoundaryCharacters[data[1 + at] % (sizeof BoundaryCharacters - 1)];
    if (boundary.back() == ' ')
        boundary.back() = '_';
    const std::string body(reinterpret_cast<const char*>(data) + 1 + boundaryLength, size - 1 - boundaryLength);

    PlainReader plain { "\r\n" + body, "\r\n--" + boundary };
    plain.Read();
    Check(Stream(body, boundary.c_str(), {}) == plain.Seen);
    const std::size_t cuts = body.size() < 600 ? body.size() : 600;
    for (std::size_t cut = 0; cut <= cuts; ++cut)
        Check(Stream(body, boundary.c_str(), { cut }) == plain.Seen);
    for (std::size_t cut = cuts; cut < body.size(); cut += 97)
        Check(Stream(body, boundary.c_str(), { cut }) == plain.Seen);
    std::vector<std::size_t> everyByte, odd;
    for (std::size_t at = 1; at < body.size() && body.size() <= 4096; ++at)
        everyByte.push_back(at);
    Check(Stream(body, boundary.c_str(), everyByte) == plain.Seen);
    for (std::size_t at = 3, step = 1; at < body.size(); step = step * 2 + 1, at += step % 61)
        odd.push_back(at);
    Check(Stream(body, boundary.c_str(), odd) == plain.Seen);
    return 0;
}
