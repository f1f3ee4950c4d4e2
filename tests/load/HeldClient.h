// A loopback client that reads its reply only when told to, through a small receive
// buffer, so that the server's sends soon wait for it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace httpd::test {

class HeldClient {
public:
    // Connects to 127.0.0.1:port with a receive buffer of a few KiB and sends the
    // request; Connected() says whether both worked.
    HeldClient(std::uint16_t port, const std::string& request);
    ~HeldClient();
    HeldClient(const HeldClient&) = delete;
    HeldClient& operator=(const HeldClient&) = delete;

    bool Connected() const { return socket_ >= 0; }

    // Reads until at least bytes have arrived in all, the server closed, or the
    // limit ran out; returns the count received so far.
    std::size_t ReadAtLeast(std::size_t bytes, std::chrono::milliseconds limit);
    // Reads until the server closes or the limit runs out; true when it closed.
    bool ReadToClose(std::chrono::milliseconds limit);
    // Closes with a reset (SO_LINGER 0), so the server's next send fails at once.
    void Reset();
    void Close();

    // Everything received, head included.
    const std::string& Received() const { return received_; }

private:
    // Reads what arrives within wait; false when the server closed or it failed.
    bool ReadSome(std::chrono::milliseconds wait);

    int socket_ = -1;
    bool closedByServer_ = false;
    std::string received_;
};

}
