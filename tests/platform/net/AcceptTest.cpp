// Accept: the end of the socket library, clients that reset before they are
// accepted, and descriptors running out.
#include "platform/net/Sockets.h"
#include "tests/platform/net/Loopback.h"
#include "tests/support/ChildExit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace net = platform::net;
using httpd::test::ConnectToLoopback;
using httpd::test::ListenOnFreePort;
using httpd::test::RunInChild;

namespace {

// Each test ends and restarts the library as it needs; every one leaves it started.
class AcceptTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(net::StartSocketLibrary()); }
    void TearDown() override { (void)net::StartSocketLibrary(); }

    // The result of an Accept running on another thread. One that still waits after
    // a generous bound is a failure; a client is then connected to release it.
    static net::AcceptResult AwaitAccept(std::future<net::AcceptResult>& waiting, std::uint16_t port)
    {
        if (waiting.wait_for(std::chrono::seconds(20)) == std::future_status::ready)
            return waiting.get();
        ADD_FAILURE() << "Accept still waits after the socket library ended";
        int client = ConnectToLoopback(port);
        net::AcceptResult released = waiting.get();
        net::CloseSocket(released.Socket);
        if (client >= 0)
            close(client);
        return net::AcceptResult { net::AcceptStatus::Accepted, net::NoSocket, {}, 0 };
    }
};

}

TEST_F(AcceptTest, EndingTheLibraryEndsAWaitingAccept)
{
    std::uint16_t port = 0;
    int listening = ListenOnFreePort(port);
    ASSERT_GE(listening, 0);
    auto waiting = std::async(std::launch::async, [listening] { return net::Accept(listening); });
    // Ending may come before or after accept() starts to wait; both must end it.
    net::EndSocketLibrary();
    net::AcceptResult result = AwaitAccept(waiting, port);
    EXPECT_EQ(result.Status, net::AcceptStatus::Ended);
    EXPECT_EQ(result.Socket, net::NoSocket);
    net::CloseSocket(listening);
}

TEST_F(AcceptTest, ListenAfterTheEndIsShutDownAtOnce)
{
    net::EndSocketLibrary();
    std::uint16_t port = 0;
    int listening = ListenOnFreePort(port);
    ASSERT_GE(listening, 0);
    auto waiting = std::async(std::launch::async, [listening] { return net::Accept(listening); });
    EXPECT_EQ(AwaitAccept(waiting, port).Status, net::AcceptStatus::Ended);
    net::CloseSocket(listening);
}

TEST_F(AcceptTest, StartingAgainAcceptsAgain)
{
    std::uint16_t port = 0;
    int before = ListenOnFreePort(port);
    ASSERT_GE(before, 0);
    net::EndSocketLibrary();
    net::CloseSocket(before);
    ASSERT_TRUE(net::StartSocketLibrary());

    int listening = ListenOnFreePort(port);
    ASSERT_GE(listening, 0);
    int client = ConnectToLoopback(port);
    ASSERT_GE(client, 0);
    net::AcceptResult result = net::Accept(listening);
    EXPECT_EQ(result.Status, net::AcceptStatus::Accepted);
    net::CloseSocket(result.Socket);
    close(client);
    net::CloseSocket(listening);
}

// A closed listening socket is forgotten: ending the library later must not shut
// down the connection that reuses its number.
TEST_F(AcceptTest, EndingSparesTheReuserOfAClosedListenersNumber)
{
    std::uint16_t port = 0;
    int listening = ListenOnFreePort(port);
    ASSERT_GE(listening, 0);
    std::uint16_t closedPort = 0;
    int closedListener = ListenOnFreePort(closedPort);
    ASSERT_GE(closedListener, 0);
    net::CloseSocket(closedListener);
    int client = ConnectToLoopback(port);
    ASSERT_EQ(client, closedListener) << "the number was not reused; the check needs it";
    net::AcceptResult server = net::Accept(listening);
    ASSERT_EQ(server.Status, net::AcceptStatus::Accepted);

    net::EndSocketLibrary();
    char received = 0;
    ASSERT_TRUE(net::SendAll(client, "x", 1));
    EXPECT_EQ(net::Receive(server.Socket, &received, 1), 1);
    ASSERT_TRUE(net::SendAll(server.Socket, "y", 1));
    EXPECT_EQ(net::Receive(client, &received, 1), 1);
    close(client);
    net::CloseSocket(server.Socket);
    net::CloseSocket(listening);
}

TEST_F(AcceptTest, ClientThatResetsFirstDoesNotEndTheListener)
{
    std::uint16_t port = 0;
    int listening = ListenOnFreePort(port);
    ASSERT_GE(listening, 0);
    int client = ConnectToLoopback(port);
    ASSERT_GE(client, 0);
    // Linger 0: close() sends a reset instead of the orderly end.
    linger abort { 1, 0 };
    ASSERT_EQ(setsockopt(client, SOL_SOCKET, SO_LINGER, &abort, sizeof abort), 0);
    close(client);

    net::AcceptResult result = net::Accept(listening);
    EXPECT_TRUE(result.Status == net::AcceptStatus::Accepted || result.Status == net::AcceptStatus::Passing)
        << static_cast<int>(result.Status);
    net::CloseSocket(result.Socket);
    net::CloseSocket(listening);
}

// With no descriptor left, a waiting client is not lost: Accept says to pause, and
// accepts it once a descriptor is free. In a child, so the limit cannot leak.
TEST_F(AcceptTest, NoDescriptorLeftIsOutOfResources)
{
    int result = RunInChild([] {
        std::uint16_t port = 0;
        int listening = ListenOnFreePort(port);
        int client = listening >= 0 ? ConnectToLoopback(port) : -1;
        if (client < 0)
            return 10;
        // The lowest free number becomes the limit, so no new descriptor fits.
        int lowestFree = dup(client);
        close(lowestFree);
        rlimit saved {};
        getrlimit(RLIMIT_NOFILE, &saved);
        rlimit low = saved;
        low.rlim_cur = static_cast<rlim_t>(lowestFree);
        if (lowestFree < 0 || setrlimit(RLIMIT_NOFILE, &low) != 0)
            return 11;
        net::AcceptStatus starved = net::Accept(listening).Status;
        setrlimit(RLIMIT_NOFILE, &saved);
        if (starved != net::AcceptStatus::OutOfResources)
            return 1;
        return net::Accept(listening).Status == net::AcceptStatus::Accepted ? 0 : 2;
    });
    EXPECT_EQ(result, 0) << "1: not OutOfResources, 2: the client was lost, 10/11: set-up failed";
}
