// Fuzzes the head intake: arbitrary bytes as a client's head, through the real line
// reader and classification over a socket pair. The request line and the URL must
// stay terminated within their buffers, the outcome must be a taken request or one
// of the defined error replies, byte for byte, and no log line may hold a control
// byte, whatever the client sent.
#include "server/intake/Request.h"
#include "server/intake/RequestIntake.h"
#include "server/replies/SendIntakeFault.h"
#include "server/session/ConnectionRecord.h"
#include "server/text/ServerString.h"
#include "settings/ServerSettings.h"
#include "tests/fuzz/FuzzedWindowNotices.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

std::string ErrorReply(const char* status, bool withBody = true)
{
    const std::string page = std::string("<html><body><h1>") + status + "</h1></body></html>";
    return std::string(status) + "\r\nServer: " + ServerString + "\r\nContent-Length: " + std::to_string(page.size())
        + "\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n" + (withBody ? page : "");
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

bool BeginsWith(const char* line, const char* method)
{
    for (; *method; ++line, ++method) {
        if ((*line & ~0x20) != *method)
            return false;
    }
    return *line == ' ';
}

bool BeginsWithMethod(const char* line)
{
    return BeginsWith(line, "GET") || BeginsWith(line, "HEAD");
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

namespace {

// What one intake made of the bytes, to compare the two ways of reading a head.
struct Intake {
    bool Taken;
    Request TakenRequest;
    std::string RequestLine;
    std::string Reply;
    std::vector<std::string> Logged;
};

bool SameRequest(const Request& a, const Request& b)
{
    return std::strcmp(a.RequestUrl, b.RequestUrl) == 0 && a.Method == b.Method && a.LineTooLong == b.LineTooLong
        && a.Range.Form == b.Range.Form && a.Range.First == b.Range.First && a.Range.Last == b.Range.Last
        && a.HasIfRange == b.HasIfRange && std::strcmp(a.IfRange, b.IfRange) == 0
        && a.HasIfNoneMatch == b.HasIfNoneMatch && std::strcmp(a.IfNoneMatch, b.IfNoneMatch) == 0
        && a.HasIfModifiedSince == b.HasIfModifiedSince
        && (!a.HasIfModifiedSince || a.IfModifiedSince == b.IfModifiedSince);
}

// Runs the intake on the bytes, all in the socket before it starts, and checks what
// holds of any intake.
bool RunIntake(const std::uint8_t* data, std::size_t size, HeadReading reading, Intake& intake)
{
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return false;
    int bufferSize = 1 << 20;
    setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &bufferSize, sizeof bufferSize);
    if (size > 0 && send(pair[0], data, size, MSG_NOSIGNAL) != static_cast<ssize_t>(size)) {
        close(pair[0]);
        close(pair[1]);
        return false;
    }
    shutdown(pair[0], SHUT_WR);

    auto* record = new ConnectionRecord();
    record->Socket = pair[1];
    std::strcpy(record->ClientAddress, "127.0.0.1");
    Request& request = intake.TakenRequest;
    StartRequest(request);
    // As the connection thread does: a head not taken gets its error reply.
    const HeadOutcome outcome = TakeRequest(record, request, reading);
    intake.Taken = outcome == HeadOutcome::Taken;
    if (!intake.Taken)
        SendIntakeFault(record, request, outcome);
    const bool taken = intake.Taken;

    RequestLineText line = CopyRequestLine(record);
    intake.RequestLine = line.data();
    Check(std::memchr(line.data(), '\0', line.size()) != nullptr);
    Check(std::memchr(request.RequestUrl, '\0', sizeof request.RequestUrl) != nullptr);
    Check(std::strlen(request.RequestUrl) <= HeadLineCapacity - 1 - 4);
    Check(request.Range.Form != RangeForm::FromTo || request.Range.First <= request.Range.Last);
    Check(request.Range.First <= INT64_MAX && request.Range.Last <= INT64_MAX);
    Check(std::memchr(request.IfRange, '\0', sizeof request.IfRange) != nullptr);
    Check(std::memchr(request.IfNoneMatch, '\0', sizeof request.IfNoneMatch) != nullptr);
    if (line[0] != '\0')
        Check(BeginsWithMethod(line.data()));
    if (taken) {
        Check(request.Method != RequestMethod::None && BeginsWithMethod(line.data()) && !request.LineTooLong);
        Check(!IsConnectionFinished(record));
        close(pair[1]);
    } else {
        Check(IsConnectionFinished(record));
        intake.Reply = ReadAll(pair[0]);
        const std::string& reply = intake.Reply;
        const bool head = request.Method == RequestMethod::Head;
        const bool badRequest = reply == ErrorReply("HTTP/1.1 400 Bad Request");
        const bool tooLong = reply == ErrorReply("HTTP/1.1 414 URI Too Long", !head);
        Check(badRequest || tooLong || reply == ErrorReply("HTTP/1.1 502 Timed Out"));
        // A 400 only for a complete head without a GET or HEAD line (or one past
        // 64 KiB), a 414 only for one whose method line was too long.
        if (badRequest)
            Check(request.Method == RequestMethod::None || size > 65536);
        if (tooLong)
            Check(request.LineTooLong);
    }
    intake.Logged = TakeLoggedLines();
    for (const std::string& logged : intake.Logged) {
        for (unsigned char byte : logged)
            Check(byte >= 0x20 && byte != 0x7F);
    }
    close(pair[0]);
    delete record;
    return true;
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 65536 + 1024)
        return 0;
    // The head read whole, when it has all arrived, and a line at a time: the same
    // request, request line, reply and log lines.
    auto whole = std::make_unique<Intake>();
    auto byLines = std::make_unique<Intake>();
    if (!RunIntake(data, size, HeadReading::WholeWhenArrived, *whole)
        || !RunIntake(data, size, HeadReading::ByLines, *byLines))
        return 0;
    Check(whole->Taken == byLines->Taken);
    Check(SameRequest(whole->TakenRequest, byLines->TakenRequest));
    Check(whole->RequestLine == byLines->RequestLine);
    Check(whole->Reply == byLines->Reply);
    Check(whole->Logged == byLines->Logged);
    return 0;
}
