// StartThread: the entry runs on its own thread with its argument.
#include "platform/process/Process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

struct Handoff {
    std::atomic<int> Seen { 0 };
    std::atomic<bool> OtherThread { false };
    std::thread::id Starter;
};

int RecordArgument(void* argument)
{
    auto* handoff = static_cast<Handoff*>(argument);
    handoff->OtherThread.store(std::this_thread::get_id() != handoff->Starter);
    handoff->Seen.store(42, std::memory_order_release);
    return 0;
}

}

TEST(StartThread, RunsTheEntryWithItsArgumentOnAnotherThread)
{
    // Static: the detached thread may still touch it after the test has returned.
    static Handoff handoff;
    handoff.Starter = std::this_thread::get_id();
    ASSERT_TRUE(platform::process::StartThread(RecordArgument, &handoff));
    for (int round = 0; round < 2000 && handoff.Seen.load(std::memory_order_acquire) == 0; ++round)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(handoff.Seen.load(std::memory_order_acquire), 42);
    EXPECT_TRUE(handoff.OtherThread.load());
}

namespace {

// Work that only ends once every piece of its round has started: it deadlocks
// unless each piece got a thread of its own.
struct Round {
    std::atomic<int> Started { 0 };
    std::atomic<int> Finished { 0 };
    int Size = 0;
};

int WaitForTheWholeRound(void* argument)
{
    auto* round = static_cast<Round*>(argument);
    round->Started.fetch_add(1);
    for (int wait = 0; wait < 2000 && round->Started.load() < round->Size; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (round->Started.load() == round->Size)
        round->Finished.fetch_add(1);
    return 0;
}

}

TEST(StartThread, EveryPieceOfWorkRunsAtOnceRoundAfterRound)
{
    // Two rounds: the second starts while the first one's threads may still be ending.
    static Round rounds[2];
    for (Round& round : rounds) {
        round.Size = 24;
        for (int i = 0; i < round.Size; ++i)
            ASSERT_TRUE(platform::process::StartThread(WaitForTheWholeRound, &round));
        for (int wait = 0; wait < 2000 && round.Finished.load() < round.Size; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(round.Finished.load(), round.Size);
    }
}
