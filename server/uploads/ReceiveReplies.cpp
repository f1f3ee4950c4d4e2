// ReceivePage, SendReceiveReply, EndInterrupted and AnnounceReceived.
#include "server/uploads/ReceiveReplies.h"

#include "platform/net/Sockets.h"
#include "server/replies/RequestLogLine.h"
#include "server/replies/StatusLineTable.h"
#include "server/session/ConnectionRecord.h"
#include "server/session/HiddenLink.h"
#include "server/session/WindowNotices.h"
#include "server/text/HtmlText.h"
#include "server/text/ServerString.h"

#include <cstdio>
#include <cstring>

namespace net = platform::net;

namespace {

// How long, and how much, a sender that is still sending is read off after its
// reply: enough for the client to see the reply before the close.
constexpr std::uint32_t DrainMilliseconds = 1000;
constexpr int DrainReads = 256;

void AppendEscaped(std::string& page, const char* text)
{
    const std::size_t capacity = std::strlen(text) * 6 + 1;
    std::string escaped(capacity, '\0');
    std::size_t length = 0;
    if (AppendHtmlEscaped(text, AllCharacters, escaped.data(), capacity, &length))
        page.append(escaped.data(), length);
}

void Drain(int socket)
{
    char scrap[64 * 1024];
    for (int read = 0; read < DrainReads && net::WaitReadableMilliseconds(socket, DrainMilliseconds); ++read) {
        if (net::Receive(socket, scrap, sizeof scrap) <= 0)
            return;
    }
}

}

std::string ReceivePage(Status status, const char* reason, const std::vector<ReceivedEntry>& entries, SentBy sender)
{
    std::string page = "<html><head><meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"></head>"
                       "<body><h1>";
    page += StatusText(status);
    page += "</h1>";
    if (reason) {
        page += "<p>";
        AppendEscaped(page, reason);
        page += "</p>";
    }
    if (!entries.empty())
        page += "<ul>";
    for (const ReceivedEntry& entry : entries) {
        page += "<li>";
        AppendEscaped(page, entry.SentName.c_str());
        if (entry.Refusal) {
            page += ": not stored: ";
            AppendEscaped(page, entry.Refusal);
        } else {
            page += ": stored as <b>";
            AppendEscaped(page, entry.StoredName);
            page += "</b>";
        }
        page += "</li>";
    }
    if (!entries.empty())
        page += "</ul>";
    if (sender == SentBy::Form)
        page += "<p><a href=\"?send\">Send more files</a></p>";
    page += "</body></html>";
    return page;
}

void SendReceiveReply(
    ConnectionRecord* record, const char* url, Status status, const std::string& page, const char* loggedOutcome)
{
    record->StatusLine.store(StatusText(status), std::memory_order_relaxed);
    char head[512];
    const int headLength = std::snprintf(head, sizeof head,
        "%s\r\nServer: %s\r\nContent-Length: %zu\r\nContent-Type: text/html; charset=utf-8\r\nConnection: "
        "close\r\n\r\n",
        StatusText(status), ServerString, page.size());
    const int socket = record->Socket.load(std::memory_order_relaxed);
    std::string reply(head, static_cast<std::size_t>(headLength));
    reply += page;
    if (net::SendAll(socket, reply.data(), reply.size()))
        Drain(socket);
    char line[RequestLogLineCapacity];
    FormatRequestLogLine(line, url, record->ClientAddress, loggedOutcome ? loggedOutcome : StatusText(status));
    LogLine(line);
    CloseConnection(record);
}

void EndInterrupted(ConnectionRecord* record, const char* url)
{
    char line[RequestLogLineCapacity];
    FormatRequestLogLine(line, url, record->ClientAddress, "Transfer interrupted.");
    LogLine(line);
    CloseConnection(record);
}

void AnnounceReceived(const ConnectionRecord* record, const char* storedName, std::uint64_t bytes)
{
    char line[StoredNameCapacity + 128];
    // A name may be spelled like the key: the log never shows it.
    std::snprintf(line, sizeof line, "Received %s (%llu bytes) from %s.", WithLinkHidden(storedName).c_str(),
        static_cast<unsigned long long>(bytes), record->ClientAddress);
    LogLine(line);
    NoticeFileReceived(storedName, bytes, record->ClientAddress);
}
