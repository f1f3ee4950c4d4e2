/*
 * Keeps one socket and appends what it reads to received_, so reply bytes pile up in the kernel
 * until a caller asks for them. Both public readers loop over ReadSome in slices of 100 ms and
 * check their own deadline between slices. Close and Reset set socket_ to -1, which ends further
 * reading and lets the destructor follow either.
 */
#include "tests/load/HeldClient.h"

#include "tests/support/LoopbackClient.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace httpd::test {

namespace {

// Small enough that a large body fills it at once, so the server soon waits.
constexpr int HeldReceiveBuffer = 4096;

}

HeldClient::HeldClient(std::uint16_t port, const std::string& request)
    : socket_(ConnectLoopback(port, HeldReceiveBuffer))
{
    if (socket_ >= 0 && !SendText(socket_, request))
        Close();
}

HeldClient::~HeldClient()
{
    Close();
}

bool HeldClient::ReadSome(std::chrono::milliseconds wait)
{
    if (socket_ < 0 || closedByServer_)
        return false;
    pollfd waiting { socket_, POLLIN, 0 };
    if (poll(&waiting, 1, static_cast<int>(wait.count())) <= 0)
        return true; // Nothing yet; the caller's deadline decides.
    char buffer[16384];
    ssize_t n = recv(socket_, buffer, sizeof buffer, 0);
    // Zero is an orderly end and a negative value an error such as a reset; both set the flag, so
    // ReadToClose returns true for either.
    if (n <= 0) {
        closedByServer_ = true;
        return false;
    }
    received_.append(buffer, static_cast<std::size_t>(n));
    return true;
}

std::size_t HeldClient::ReadAtLeast(std::size_t bytes, std::chrono::milliseconds limit)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    // The total includes earlier calls: with 65536 bytes already held, asking for 65536 reads
    // nothing.
    while (received_.size() < bytes && std::chrono::steady_clock::now() < deadline) {
        if (!ReadSome(std::chrono::milliseconds(100)))
            break;
    }
    return received_.size();
}

bool HeldClient::ReadToClose(std::chrono::milliseconds limit)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!closedByServer_ && socket_ >= 0 && std::chrono::steady_clock::now() < deadline)
        ReadSome(std::chrono::milliseconds(100));
    return closedByServer_;
}

void HeldClient::Reset()
{
    if (socket_ < 0)
        return;
    CloseWithReset(socket_);
    socket_ = -1;
}

void HeldClient::Close()
{
    if (socket_ >= 0)
        close(socket_);
    socket_ = -1;
}

}
