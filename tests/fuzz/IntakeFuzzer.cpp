// Fuzzes the head intake: arbitrary bytes as a client's head, through the real line
// reader and classification over a socket pair. The request line and the URL must
// stay terminated within their buffers, and the outcome must be a taken request or
// one of the two defined error replies, byte for byte.
#include "server/ConnectionRecord.h"
#include "server/Request.h"
#include "server/RequestIntake.h"
#include "server/ServerString.h"
#include "settings/ServerSettings.h"

#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

std::string ErrorReply(const char* status)
{
    return std::string(status) + "\r\nServer: " + ServerString + "\r\n\r\n<html><body><h1>" + status
        + "</h1></body></html>";
}

std::string ReadAll(int socket)
{
    std::string received;
    char buffer[4096];
    for (;;) {
        ssize_t n = recv(socket, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n <= 0)
            return received;
        received.append(buffer, static_cast<std::size_t>(n));
    }
}

bool BeginsWithGet(const char* line)
{
    return (line[0] == 'G' || line[0] == 'g') && (line[1] == 'E' || line[1] == 'e') && (line[2] == 'T' || line[2] == 't')
        && line[3] == ' ';
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ServerSettingsRecord settings {};
    settings.SocketTimeout = 0; // The whole head is in the socket before the intake starts.
    ReplaceServerSettings(settings);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 65536)
        return 0;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return 0;
    int bufferSize = 1 << 20;
    setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &bufferSize, sizeof bufferSize);
    if (size > 0 && send(pair[0], data, size, MSG_NOSIGNAL) != static_cast<ssize_t>(size)) {
        close(pair[0]);
        close(pair[1]);
        return 0;
    }
    shutdown(pair[0], SHUT_WR);

    auto* record = new ConnectionRecord();
    record->Socket = pair[1];
    std::strcpy(record->ClientAddress, "127.0.0.1");
    Request request {};
    request.RangeStart = NoRange;
    bool taken = TakeRequest(record, request);

    RequestLineText line = CopyRequestLine(record);
    Check(std::memchr(line.data(), '\0', line.size()) != nullptr);
    Check(std::memchr(request.RequestUrl, '\0', sizeof request.RequestUrl) != nullptr);
    Check(std::strlen(request.RequestUrl) <= 251);
    Check(request.RangeStart == NoRange || (request.RangeStart >= 0 && request.RangeStart <= 4294967294));
    if (line[0] != '\0')
        Check(BeginsWithGet(line.data()));
    if (taken) {
        Check(request.HasGetLine && BeginsWithGet(line.data()));
        Check(!IsConnectionFinished(record));
        close(pair[1]);
    } else {
        Check(IsConnectionFinished(record));
        std::string reply = ReadAll(pair[0]);
        Check(reply == ErrorReply("HTTP/1.1 400 Bad Request") || reply == ErrorReply("HTTP/1.1 502 Timed Out"));
        // A 400 only for a complete head without a GET line.
        if (reply == ErrorReply("HTTP/1.1 400 Bad Request"))
            Check(!request.HasGetLine);
    }
    close(pair[0]);
    delete record;
    return 0;
}
