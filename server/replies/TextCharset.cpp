#include "server/replies/TextCharset.h"

#include "platform/files/Files.h"
#include "server/text/Utf8.h"

#include <cstring>
#include <memory>

namespace {

// As much as one block of a transfer: enough to tell UTF-8 from a legacy encoding.
constexpr std::size_t SniffedBytes = 64 * 1024;

}

void AddTextCharset(int file, char* mimeType, std::size_t capacity)
{
    static const char Suffix[] = "; charset=utf-8";
    if (std::strcmp(mimeType, "text/plain") != 0 || std::strlen(mimeType) + sizeof Suffix > capacity)
        return;
    // On the heap: a connection thread's stack stays small.
    std::unique_ptr<char[]> block(new char[SniffedBytes]);
    const std::size_t read = platform::files::ReadAt(file, 0, block.get(), SniffedBytes);
    // A character cut by the end of a full block goes on in the next one.
    const Utf8Ending ending = read == SniffedBytes ? Utf8Ending::MayBeCut : Utf8Ending::Complete;
    if (IsValidUtf8(block.get(), read, ending))
        std::strcat(mimeType, Suffix);
}
