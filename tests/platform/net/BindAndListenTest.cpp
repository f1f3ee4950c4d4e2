// Creating, binding and listening: free and taken ports, privileged ports,
// close-on-exec, and the host's addresses.
#include "platform/net/Sockets.h"
#include "tests/platform/net/Loopback.h"
#include "tests/support/ChildExit.h"
#include "tests/support/OtherUser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace net = platform::net;
using httpd::test::ConnectToLoopback;
using httpd::test::ListenOnFreePort;
using httpd::test::RunInChild;

namespace {

bool IsCloseOnExec(int descriptor)
{
    int flags = fcntl(descriptor, F_GETFD);
    return flags >= 0 && (flags & FD_CLOEXEC) != 0;
}

// A socket bound to 0.0.0.0:port with no option set at all; -1 on failure.
int BindPlain(std::uint16_t port)
{
    int plain = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (plain < 0 || bind(plain, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (plain >= 0)
            close(plain);
        return -1;
    }
    return plain;
}

}

TEST(BindAnyAddress, FreePortListensAndAcceptsOnLoopback)
{
    std::uint16_t port = 0;
    int listening = ListenOnFreePort(port);
    ASSERT_GE(listening, 0);
    EXPECT_NE(port, 0);
    EXPECT_TRUE(IsCloseOnExec(listening));

    int client = ConnectToLoopback(port);
    ASSERT_GE(client, 0);
    net::AcceptResult accepted = net::Accept(listening);
    ASSERT_EQ(accepted.Status, net::AcceptStatus::Accepted);
    EXPECT_STREQ(accepted.Address, "127.0.0.1");
    EXPECT_TRUE(IsCloseOnExec(accepted.Socket));
    net::CloseSocket(accepted.Socket);
    close(client);
    net::CloseSocket(listening);
}

// Whoever holds the port first, a second bind of it fails; with SO_REUSEADDR on
// both sockets it still fails on Linux while the first one listens.
TEST(BindAnyAddress, TakenPortFails)
{
    enum class FirstHolder { PlainBound, LayerListening };
    for (FirstHolder holder : { FirstHolder::PlainBound, FirstHolder::LayerListening }) {
        SCOPED_TRACE(holder == FirstHolder::PlainBound ? "plain bind" : "layer listening");
        std::uint16_t port = 0;
        int probe = ListenOnFreePort(port);
        ASSERT_GE(probe, 0);
        net::CloseSocket(probe);
        int first = holder == FirstHolder::PlainBound ? BindPlain(port) : ListenOnFreePort(port);
        ASSERT_GE(first, 0);
        if (holder == FirstHolder::LayerListening)
            port = net::LocalPort(first);

        int second = net::CreateTcpSocket();
        ASSERT_NE(second, net::NoSocket);
        EXPECT_EQ(net::BindAnyAddress(second, port), net::BindResult::Failed);
        net::CloseSocket(second);
        net::CloseSocket(first);
    }
}

// A port below the unprivileged start needs the right to bind it. As root, the check
// runs in a child that has become user 65534.
TEST(BindAnyAddress, PrivilegedPortNeedsPrivilege)
{
    int unprivilegedStart = 1024;
    std::ifstream("/proc/sys/net/ipv4/ip_unprivileged_port_start") >> unprivilegedStart;
    if (unprivilegedStart <= 80)
        GTEST_SKIP() << "port 80 needs no privilege on this host";
    const httpd::test::OtherUser user = httpd::test::UnprivilegedUser();
    if (const std::string why = httpd::test::WhyCannotRunAs(user); !why.empty())
        GTEST_SKIP() << why;
    int result = RunInChild([&] {
        if (!httpd::test::BecomeUser(user))
            return 2;
        int socket = net::CreateTcpSocket();
        if (socket == net::NoSocket)
            return 3;
        return net::BindAnyAddress(socket, 80) == net::BindResult::NeedsPrivilege ? 0 : 1;
    });
    EXPECT_EQ(result, 0) << "1: another result, 2: setuid failed, 3: no socket";
}

TEST(LocalIpv4Addresses, IncludesLoopback)
{
    std::vector<std::string> addresses = net::LocalIpv4Addresses();
    EXPECT_NE(std::find(addresses.begin(), addresses.end(), "127.0.0.1"), addresses.end());
    for (const std::string& address : addresses) {
        in_addr parsed {};
        EXPECT_EQ(inet_pton(AF_INET, address.c_str(), &parsed), 1) << address;
    }
}
