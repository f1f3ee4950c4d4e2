/*
 * Opens a batch of non-blocking TCP sockets, connects them over loopback, then runs one request
 * and reply on each with poll() loops. ConnectAll has to come before FetchAll, which skips any
 * socket not marked connected. Socket, connected flag and reply share one index throughout. Each
 * connected socket becomes an Exchange that a single driver thread works on, writing only to its
 * own reply, so the threads need no lock. Sockets stay open after a fetch until CloseAll or the
 * destructor.
 */
#include "tests/load/ClientCrowd.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace httpd::test {

namespace {

using Clock = std::chrono::steady_clock;

// Clients come from 127.0.0.10 on, this many from each address.
constexpr std::uint32_t FirstSourceOffset = 9;
constexpr std::size_t ClientsPerSource = 200;

int MillisecondsLeft(Clock::time_point deadline)
{
    // Capped at one second, so callers loop and ask again: 2500 ms left gives 1000. Less than a
    // whole millisecond left truncates to 0, which callers take as the deadline having passed.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(std::min<long long>(left, 1000)) : 0;
}

// One client's progress through its exchange.
struct Exchange {
    // Borrowed from the ClientCrowd, which closes it; an exchange never does.
    int Socket;
    std::size_t RequestSent = 0;
    std::string Head; // Bytes before the end of the head, while it is incomplete.
    bool HeadDone = false;
    // Once set it stays set, though later body bytes are still counted.
    bool Mismatch = false;
    bool Done = false;
    // Points into FetchAll's reply vector, which must not be resized while exchanges run.
    CrowdReply* Reply;
};

// Takes bytes of the reply: head first, then the body compared where it lands.
void TakeBytes(Exchange& exchange, const char* data, std::size_t length, const std::string& expected)
{
    if (!exchange.HeadDone) {
        exchange.Head.append(data, length);
        // The search covers everything gathered so far, so a blank line split between two reads is
        // still found.
        std::size_t end = exchange.Head.find("\r\n\r\n");
        if (end == std::string::npos)
            return;
        exchange.HeadDone = true;
        exchange.Reply->StatusLine = exchange.Head.substr(0, exchange.Head.find("\r\n"));
        // Copied out before Head is cleared, since the call below reads from it. HeadDone is
        // already set, so that call goes straight to the body part and recurses no further.
        std::string body = exchange.Head.substr(end + 4);
        exchange.Head.clear();
        return TakeBytes(exchange, body.data(), body.size(), expected);
    }
    // The count so far is also the position in the expected body. The length test comes first so
    // that memcmp never reads past its end: with 10 bytes expected, 8 counted and 4 arriving, 12 >
    // 10 is a mismatch without comparing.
    std::uint64_t& at = exchange.Reply->BodyBytes;
    if (at + length > expected.size() || std::memcmp(expected.data() + at, data, length) != 0)
        exchange.Mismatch = true;
    at += length;
}

// Sends what is left of the request; false when the connection failed.
bool SendRest(Exchange& exchange, const std::string& request)
{
    while (exchange.RequestSent < request.size()) {
        // MSG_NOSIGNAL turns a send to a closed connection into an error return instead of a
        // SIGPIPE that would end the process.
        ssize_t n = send(exchange.Socket, request.data() + exchange.RequestSent, request.size() - exchange.RequestSent,
            MSG_NOSIGNAL);
        if (n < 0 && errno == EAGAIN)
            return true;
        if (n <= 0)
            return false;
        exchange.RequestSent += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads what has arrived; marks the exchange done when the server closed.
void ReceiveArrived(Exchange& exchange, char* buffer, std::size_t size, const std::string& expected)
{
    for (;;) {
        ssize_t n = recv(exchange.Socket, buffer, size, 0);
        if (n > 0) {
            TakeBytes(exchange, buffer, static_cast<std::size_t>(n), expected);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        // The close, or a failed connection: either way the reply is complete.
        exchange.Done = true;
        // A reset leaves Closed false, as does a failed send or the deadline.
        exchange.Reply->Closed = n == 0;
        return;
    }
}

// Drives the exchanges until all are done or the deadline passes.
void DriveExchanges(std::vector<Exchange> exchanges, const std::string& request, const std::string& expected,
    Clock::time_point deadline)
{
    // One buffer serves all exchanges of this thread, because TakeBytes uses up the bytes before
    // the next recv.
    std::vector<char> buffer(64 * 1024);
    std::vector<pollfd> waiting;
    std::vector<Exchange*> owners;
    for (;;) {
        waiting.clear();
        owners.clear();
        for (Exchange& exchange : exchanges) {
            if (exchange.Done)
                continue;
            // Replies are not read until the whole request is out.
            short events = exchange.RequestSent < request.size() ? POLLOUT : POLLIN;
            waiting.push_back(pollfd { exchange.Socket, events, 0 });
            // Keeps owners in step with waiting, whose indexes shift as exchanges finish: with the
            // second of three done, waiting[1] belongs to the third.
            owners.push_back(&exchange);
        }
        int wait = MillisecondsLeft(deadline);
        if (waiting.empty() || wait == 0 || poll(waiting.data(), waiting.size(), wait) < 0)
            break;
        for (std::size_t i = 0; i < waiting.size(); ++i) {
            Exchange& exchange = *owners[i];
            if (waiting[i].revents == 0)
                continue;
            // When SendRest sends the last byte, the second branch runs in the same pass and tries
            // to read at once; a recv with nothing there simply returns.
            if (exchange.RequestSent < request.size() && !SendRest(exchange, request))
                exchange.Done = true;
            else if (exchange.RequestSent == request.size())
                ReceiveArrived(exchange, buffer.data(), buffer.size(), expected);
        }
    }
    // Also judges exchanges cut off by the deadline: 6 correct bytes of 10 leave Mismatch false,
    // and only the count shows the shortfall. HeadDone keeps a missing reply from matching an
    // empty expected body.
    for (Exchange& exchange : exchanges)
        exchange.Reply->BodyMatches
            = exchange.HeadDone && !exchange.Mismatch && exchange.Reply->BodyBytes == expected.size();
}

}

ClientCrowd::ClientCrowd(std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        int client = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (client < 0)
            break;
        sockets_.push_back(client);
    }
    // Sized to the sockets actually opened, which can be fewer than count.
    connected_.assign(sockets_.size(), false);
}

ClientCrowd::~ClientCrowd()
{
    CloseAll();
}

std::size_t ClientCrowd::ConnectAll(std::uint16_t port, std::chrono::milliseconds limit)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Every connect is started before any is waited for, so all are under way at once.
    std::vector<pollfd> pending;
    std::vector<std::size_t> pendingIndex;
    for (std::size_t i = 0; i < sockets_.size(); ++i) {
        // Spread over several loopback addresses: the server lets one address have
        // only so many connections at once.
        sockaddr_in source {};
        source.sin_family = AF_INET;
        // Client 450 gets 450 / 200 = 2, so 127.0.0.12. The source port stays 0, letting the
        // system choose one.
        source.sin_addr.s_addr
            = htonl(INADDR_LOOPBACK + FirstSourceOffset + static_cast<std::uint32_t>(i / ClientsPerSource));
        if (bind(sockets_[i], reinterpret_cast<sockaddr*>(&source), sizeof source) != 0)
            continue;
        if (connect(sockets_[i], reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            connected_[i] = true;
        } else if (errno == EINPROGRESS) {
            pending.push_back(pollfd { sockets_[i], POLLOUT, 0 });
            pendingIndex.push_back(i);
        }
    }
    auto deadline = Clock::now() + limit;
    while (!pending.empty() && MillisecondsLeft(deadline) > 0) {
        if (poll(pending.data(), pending.size(), MillisecondsLeft(deadline)) < 0)
            break;
        // Compacts both lists in place: kept never passes j, so no unread entry is overwritten. If
        // the middle of three is ready, the first and third end up in slots 0 and 1.
        std::size_t kept = 0;
        for (std::size_t j = 0; j < pending.size(); ++j) {
            if (pending[j].revents == 0) {
                pending[kept] = pending[j];
                pendingIndex[kept++] = pendingIndex[j];
                continue;
            }
            int error = 0;
            socklen_t length = sizeof error;
            // Readiness only means the attempt has ended; SO_ERROR tells success (0) from failure.
            getsockopt(pending[j].fd, SOL_SOCKET, SO_ERROR, &error, &length);
            connected_[pendingIndex[j]] = error == 0;
        }
        pending.resize(kept);
        pendingIndex.resize(kept);
    }
    return static_cast<std::size_t>(std::count(connected_.begin(), connected_.end(), true));
}

std::vector<CrowdReply> ClientCrowd::FetchAll(
    const std::string& request, const std::string& expectedBody, std::size_t threads, std::chrono::milliseconds limit)
{
    std::vector<CrowdReply> replies(sockets_.size());
    // At least one share, so that the modulo below never divides by zero. With two shares, sockets
    // 0, 2, 4 go to the first and 1, 3 to the second.
    std::vector<std::vector<Exchange>> shares(std::max<std::size_t>(threads, 1));
    for (std::size_t i = 0; i < sockets_.size(); ++i) {
        if (connected_[i])
            shares[i % shares.size()].push_back(Exchange { sockets_[i], 0, {}, false, false, false, &replies[i] });
    }
    auto deadline = Clock::now() + limit;
    // One share is driven here, starting no thread.
    if (shares.size() == 1) {
        DriveExchanges(std::move(shares.front()), request, expectedBody, deadline);
        return replies;
    }
    std::vector<std::thread> drivers;
    // std::cref avoids a copy of both strings per thread; the references hold because every thread
    // is joined before this call returns.
    for (std::vector<Exchange>& share : shares)
        drivers.emplace_back(DriveExchanges, std::move(share), std::cref(request), std::cref(expectedBody), deadline);
    for (std::thread& driver : drivers)
        driver.join();
    return replies;
}

void ClientCrowd::CloseAll()
{
    for (int client : sockets_)
        close(client);
    // Emptying the list keeps the destructor from closing the same descriptor numbers again after
    // an explicit CloseAll.
    sockets_.clear();
    connected_.clear();
}

std::size_t CountWhole(const std::vector<CrowdReply>& replies, const std::string& statusLine)
{
    return static_cast<std::size_t>(std::count_if(replies.begin(), replies.end(),
        [&statusLine](const CrowdReply& reply) { return reply.StatusLine == statusLine && reply.BodyMatches; }));
}

}
