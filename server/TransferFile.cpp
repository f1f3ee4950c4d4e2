// TransferFile: the head, the body in blocks, the log line, the close.
#include "server/TransferFile.h"

#include "app/LogLine.h"
#include "platform/files/Files.h"
#include "platform/net/Sockets.h"
#include "server/ConnectionRecord.h"
#include "server/LookupContentType.h"
#include "server/Request.h"
#include "server/SendErrorReply.h"
#include "server/ServerString.h"
#include "server/SessionStatistics.h"
#include "server/StatusLineTable.h"

#include <algorithm>
#include <cstdio>

namespace files = platform::files;

namespace {

// Large enough that sendfile runs near what the machine can carry; nothing outside
// the server can tell the block size.
constexpr std::size_t BlockSize = 64 * 1024;

void SendHead(int socket, const char* statusLine, std::uint64_t start, std::uint64_t size, const char* mimeType)
{
    char head[512];
    // The range's last byte is size - 1, which reads -1 for an empty file. The
    // connection closes after the reply, and an HTTP/1.1 server must say so: a
    // client that took it as persistent would send its next request into the close
    // and have to try again ([RFC9112] 9.6).
    int length = std::snprintf(head, sizeof head,
        "%s\r\nServer: %s\r\nContent-Length: %llu\r\nContent-Type: %s\r\nContent-Range: bytes %llu-%lld/%llu\r\n"
        "Connection: close\r\n\r\n",
        statusLine, ServerString, static_cast<unsigned long long>(size - start), mimeType,
        static_cast<unsigned long long>(start), static_cast<long long>(size) - 1, static_cast<unsigned long long>(size));
    // A failed head shows at the first block.
    (void)platform::net::SendAll(socket, head, static_cast<std::size_t>(length));
}

// Sends the announced length of the file, or less when it ends sooner, counting
// each block; false when the client went away. A file that grew since its size was
// taken is not sent past that length: bytes beyond Content-Length are no part of the
// reply.
bool SendBody(ConnectionRecord* record, int file, int socket, std::uint64_t length)
{
    for (std::uint64_t sent = 0; sent < length;) {
        const auto blockSize = static_cast<std::size_t>(std::min<std::uint64_t>(BlockSize, length - sent));
        files::BlockOutcome block = files::SendFileBlock(file, socket, blockSize);
        if (block.SendFailed)
            return false;
        if (block.Bytes == 0)
            return true; // The end of the file, or a failed read, ends the body.
        sent += block.Bytes;
        record->BytesSent.fetch_add(block.Bytes, std::memory_order_relaxed);
        SessionStatistics.TotalDataSent.fetch_add(block.Bytes, std::memory_order_relaxed);
    }
    return true;
}

}

void TransferFile(ConnectionRecord* record, const Request& request, ReplyTarget& target)
{
    int file = target.ListingFile;
    if (file == files::NoFile) {
        file = files::OpenForReading(target.ResolvedPath);
        // It exists but cannot be read: no permission, or a folder named as a file.
        if (file == files::NoFile)
            return SendErrorReply(record, request.RequestUrl, Status::InternalServerError);
        LookupContentType(FindExtension(target.ResolvedPath), target.MimeType, sizeof target.MimeType);
    }
    const std::uint64_t size = files::FileSize(file);
    const std::uint64_t start = request.RangeStart == NoRange ? 0 : static_cast<std::uint64_t>(request.RangeStart);
    if (start > size || !files::SetPosition(file, start)) {
        files::CloseFile(file);
        return SendErrorReply(record, request.RequestUrl, Status::RangeNotSatisfiable);
    }
    record->BytesToSend.store(size - start, std::memory_order_relaxed);

    const int socket = record->Socket.load(std::memory_order_relaxed);
    const char* statusLine = record->StatusLine.load(std::memory_order_relaxed);
    SendHead(socket, statusLine, start, size, target.MimeType);
    char line[512];
    // A file cut shorter while it was sent ends its body early too: the client got
    // less than the head announced, which is no success to report.
    if (SendBody(record, file, socket, size - start)
        && record->BytesSent.load(std::memory_order_relaxed) >= record->BytesToSend.load(std::memory_order_relaxed))
        std::snprintf(line, sizeof line, "[%s -> %s]  %s", request.RequestUrl, record->ClientAddress, statusLine);
    else
        std::snprintf(line, sizeof line, "[%s -> %s]  Transfer interrupted.", request.RequestUrl, record->ClientAddress);
    // Logged before the close, since the record may be freed right after it.
    LogLine(line);
    files::CloseFile(file);
    CloseConnection(record);
}
