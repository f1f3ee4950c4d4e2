// ParkThisThread and WakeParkedThread: every wake that says it woke a thread is
// matched by a thread that was woken, also when the wake comes as the park's time
// runs out, since the waker relies on that thread taking over.
#include "platform/process/Process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace process = platform::process;

TEST(ParkedThreads, WakeAndParkAgreeAlsoAtTheDeadline)
{
    constexpr int Rounds = 300;
    int woken = 0, timedOut = 0;
    for (int round = 0; round < Rounds; ++round) {
        std::atomic<int> outcome { -1 };
        std::thread parked([&] { outcome = static_cast<int>(process::ParkThisThread(std::chrono::milliseconds(2))); });
        // From well before the deadline to just after it.
        std::this_thread::sleep_for(std::chrono::microseconds(500 * (round % 6)));
        const bool wakeSaysWoken = process::WakeParkedThread();
        parked.join();
        SCOPED_TRACE(round);
        ASSERT_NE(outcome.load(), static_cast<int>(process::ParkOutcome::NoRoom));
        EXPECT_EQ(outcome.load() == static_cast<int>(process::ParkOutcome::Woken), wakeSaysWoken);
        (wakeSaysWoken ? woken : timedOut) += 1;
    }
    // Nothing is left parked for a later wake to find.
    EXPECT_FALSE(process::WakeParkedThread());
    // The rounds are meant to fall on both sides of the deadline; a machine too busy
    // for that has not shown the race either way.
    if (woken == 0 || timedOut == 0)
        GTEST_SKIP() << woken << " woken, " << timedOut << " timed out: the deadline was not reached from both sides";
}
