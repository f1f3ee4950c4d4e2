// Clients that misbehave mid-reply or mid-head: one that stops reading, one that
// resets, ones that close before their head ends. Each gets its truthful log line,
// holds up nobody else, and the server goes on serving.
#include "platform/ui/Controls.h"
#include "resources/ResourceIds.h"
#include "server/session/ConnectionRecord.h"
#include "tests/load/HeldClient.h"
#include "tests/load/ServerLogCount.h"
#include "tests/support/LoopbackClient.h"
#include "tests/support/TempFolder.h"
#include "tests/support/system/RunningServer.h"
#include "tests/support/ui/EventPump.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <sys/socket.h>
#include <unistd.h>

using httpd::test::HeldClient;
using httpd::test::RunningServer;
using httpd::test::TempFolder;
namespace ui = platform::ui;
namespace gui = httpd::test::gui;

namespace {

// Sparse, so it takes no disk, and far more than any socket buffer holds.
constexpr std::uint64_t LargeSize = std::uint64_t { 1 } << 30;
constexpr std::size_t ReadBeforeHolding = 64 * 1024;

enum class Misbehaviour {
    StopsReadingThenCloses,
    ResetsMidBody,
    ClosesBeforeHeadEnds,
    HalfClosesBeforeHeadEnds, // Shuts its sending side and waits for the reply.
};

struct MisbehaviourCase {
    const char* Name;
    Misbehaviour Kind;
    const char* LogLine;
};

const MisbehaviourCase MisbehaviourCases[] = {
    { "StopsReadingThenCloses", Misbehaviour::StopsReadingThenCloses,
        "[/stall.bin -> 127.0.0.1]  Transfer interrupted." },
    { "ResetsMidBody", Misbehaviour::ResetsMidBody, "[/reset.bin -> 127.0.0.1]  Transfer interrupted." },
    { "ClosesBeforeHeadEnds", Misbehaviour::ClosesBeforeHeadEnds, "[127.0.0.1]  HTTP/1.1 502 Timed Out" },
    { "HalfClosesBeforeHeadEnds", Misbehaviour::HalfClosesBeforeHeadEnds, "[127.0.0.1]  HTTP/1.1 502 Timed Out" },
};

// The case's name, which CTest shows in place of the case's number.
void PrintTo(const MisbehaviourCase& entry, std::ostream* out)
{
    *out << entry.Name;
}

class MisbehavingClient : public testing::TestWithParam<MisbehaviourCase> {
protected:
    void SetUp() override
    {
        root.WriteFile("small.txt", "small body");
        root.WriteSparseFile("stall.bin", LargeSize);
        root.WriteSparseFile("reset.bin", LargeSize);
        server = std::make_unique<RunningServer>(httpd::test::TestSettings(root.Path()));
    }

    bool SmallFileServed() { return httpd::test::SplitReply(server->Get("/small.txt")).Body == "small body"; }

    // Reads the start of a large body, then leaves the client as it is.
    void StartLargeBody(HeldClient& client)
    {
        ASSERT_TRUE(client.Connected());
        EXPECT_GE(server->WhilePumping([&] { return client.ReadAtLeast(ReadBeforeHolding, std::chrono::seconds(10)); }),
            ReadBeforeHolding);
    }

    // While a client holds its reply unread: others are served, and it stays listed
    // and running.
    void ExpectOthersServedWhileHeld()
    {
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(SmallFileServed());
        ASSERT_TRUE(gui::PumpUntil(
            [&] { return ui::ListGetCount(server->Window(), IdClientList) == 1; }, std::chrono::seconds(5)));
        auto* held = static_cast<ConnectionRecord*>(ui::ListGetItemData(server->Window(), IdClientList, 0));
        ASSERT_NE(held, nullptr);
        EXPECT_FALSE(IsConnectionFinished(held));
        EXPECT_LT(held->BytesSent.load(), held->BytesToSend.load());
    }

    // Sends part of a head, then ends the sending side as the case says.
    void EndHeadEarly(Misbehaviour kind)
    {
        int client = httpd::test::ConnectLoopback(server->Port());
        ASSERT_GE(client, 0);
        ASSERT_TRUE(httpd::test::SendText(client, "GET /small.txt HTTP/1.1\r\nHost: loc"));
        if (kind == Misbehaviour::HalfClosesBeforeHeadEnds) {
            shutdown(client, SHUT_WR);
            std::string reply = server->WhilePumping([client] { return httpd::test::ReceiveUntilClosed(client); });
            EXPECT_EQ(reply.substr(0, reply.find("\r\n")), "HTTP/1.1 502 Timed Out");
        }
        close(client);
    }

    TempFolder root { "misbehaving" };
    std::unique_ptr<RunningServer> server;
};

}

TEST_P(MisbehavingClient, IsLoggedTruthfullyAndTheServerGoesOn)
{
    const MisbehaviourCase& entry = GetParam();
    const std::size_t linesBefore = httpd::test::CountLogLines(*server, entry.LogLine);
    switch (entry.Kind) {
    case Misbehaviour::StopsReadingThenCloses: {
        HeldClient client(server->Port(), "GET /stall.bin HTTP/1.1\r\n\r\n");
        StartLargeBody(client);
        ExpectOthersServedWhileHeld();
        // Its log line comes only when it finally goes away.
        EXPECT_EQ(httpd::test::CountLogLines(*server, entry.LogLine), linesBefore);
        client.Close();
        break;
    }
    case Misbehaviour::ResetsMidBody: {
        HeldClient client(server->Port(), "GET /reset.bin HTTP/1.1\r\n\r\n");
        StartLargeBody(client);
        client.Reset();
        break;
    }
    case Misbehaviour::ClosesBeforeHeadEnds:
    case Misbehaviour::HalfClosesBeforeHeadEnds:
        EndHeadEarly(entry.Kind);
        break;
    }
    EXPECT_TRUE(httpd::test::WaitForLogCount(*server, entry.LogLine, linesBefore + 1));
    EXPECT_TRUE(SmallFileServed());
    EXPECT_TRUE(server->WaitUntilNoClients());
}

INSTANTIATE_TEST_SUITE_P(Cases, MisbehavingClient, testing::ValuesIn(MisbehaviourCases));
