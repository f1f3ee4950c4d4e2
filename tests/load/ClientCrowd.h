// Many loopback clients at once, driven by a few threads with poll() over
// non-blocking sockets: each sends one request and checks its reply's body against
// the expected bytes as they arrive, so no reply is ever held whole in memory.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace httpd::test {

struct CrowdReply {
    std::string StatusLine; // Empty when no head arrived.
    std::uint64_t BodyBytes = 0;
    bool BodyMatches = false; // Exactly the expected bytes, no more and no fewer.
    bool Closed = false; // The server closed the connection before the time ran out.
};

class ClientCrowd {
public:
    // Creates count non-blocking sockets, not yet connected; Size() says how many
    // the process could have.
    explicit ClientCrowd(std::size_t count);
    ~ClientCrowd();
    ClientCrowd(const ClientCrowd&) = delete;
    ClientCrowd& operator=(const ClientCrowd&) = delete;

    std::size_t Size() const { return sockets_.size(); }

    // Connects every socket to 127.0.0.1:port, all under way at once, 200 from each
    // of the addresses 127.0.0.10, 127.0.0.11 and so on; returns how many connected
    // within the limit.
    std::size_t ConnectAll(std::uint16_t port, std::chrono::milliseconds limit);

    // Sends the request on every connected socket and reads every reply until the
    // server closes it or the limit runs out, spread over the given threads (one:
    // the calling thread alone).
    std::vector<CrowdReply> FetchAll(const std::string& request, const std::string& expectedBody, std::size_t threads,
        std::chrono::milliseconds limit);

    // Closes every socket.
    void CloseAll();

private:
    std::vector<int> sockets_;
    std::vector<bool> connected_;
};

// How many replies have the status line and the whole expected body.
std::size_t CountWhole(const std::vector<CrowdReply>& replies, const std::string& statusLine);

}
