// The hand-off to the UI thread: blocks from worker threads run whole on it, one at
// a time, and every caller gets back; posted steps keep their order.
#include "TestDialog.h"

#include "platform/ui/Controls.h"
#include "platform/ui/UiThread.h"
#include "platform/ui/detail/UiCall.h"

#include <atomic>
#include <map>
#include <stdexcept>
#include <thread>

using namespace uitest;
namespace ui = platform::ui;
namespace testing_ui = httpd::test::gui;

using UiHandOff = OpenDialog;
using platform::ui::detail::OnUi;

// Each block appends an "a" line and a "b" line with the same tag. As long as no block cuts into
// another, each even index holds an "a" line and the next index its partner, 2 * 8 * 150 = 2400
// lines in all.
TEST_F(UiHandOff, BlocksFromManyThreadsRunWholeOnTheUiThread)
{
    constexpr int Threads = 8, Steps = 150;
    std::atomic<int> finished { 0 };
    std::atomic<int> blocksOffTheUiThread { 0 };
    std::vector<std::thread> workers;
    for (int thread = 0; thread < Threads; ++thread) {
        workers.emplace_back([&, thread] {
            for (int step = 0; step < Steps; ++step) {
                // Starting at 1000 gives every step four digits, so comparing the texts below
                // orders them as numbers: "0:1009" sorts before "0:1010", while "0:9" would sort
                // after "0:10".
                const std::string tag = std::to_string(thread) + ":" + std::to_string(1000 + step);
                OnUi([&] {
                    if (!ui::IsUiThread())
                        ++blocksOffTheUiThread;
                    ui::ListAddString(dialog, IdQuietList, ("a " + tag).c_str());
                    ui::ListAddString(dialog, IdQuietList, ("b " + tag).c_str());
                });
            }
            ++finished;
        });
    }
    // The workers wait for their blocks, which run only while this thread pumps, so joining first
    // would hang. A failed ASSERT here would return and destroy joinable threads, which terminates
    // the program.
    EXPECT_TRUE(PumpFor([&] { return finished.load() == Threads; }, std::chrono::seconds(60)));
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(blocksOffTheUiThread.load(), 0);
    ASSERT_EQ(ui::ListGetCount(dialog, IdQuietList), 2 * Threads * Steps);
    std::map<std::string, std::string> lastOfThread;
    for (int index = 0; index < 2 * Threads * Steps; index += 2) {
        const std::string first = testing_ui::ListEntryText(dialog, IdQuietList, index);
        const std::string second = testing_ui::ListEntryText(dialog, IdQuietList, index + 1);
        ASSERT_EQ(first.substr(0, 2), "a ") << index;
        ASSERT_EQ(second, "b " + first.substr(2)) << "a step was cut by another at " << index;
        // One thread's steps keep their order.
        const std::string thread = first.substr(2, first.find(':') - 2);
        // For "a 3:1000" the key is "3". A thread's first line is compared with the empty string
        // that the map creates, which sorts before it.
        EXPECT_LT(lastOfThread[thread], first);
        lastOfThread[thread] = first;
    }
}

TEST_F(UiHandOff, OnTheUiThreadABlockRunsAtOnce)
{
    bool ran = false;
    // Nothing pumps before the check, so a block that was merely queued would leave ran false.
    OnUi([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(ui::IsUiThread());
}

TEST_F(UiHandOff, NestedStepsAndFailuresComeBackToTheCaller)
{
    std::atomic<bool> finished { false };
    // workerIsUi starts as true, so the check below passes only if the worker really stored false.
    std::atomic<bool> innerRan { false }, caught { false }, workerIsUi { true };
    std::thread worker([&] {
        workerIsUi = ui::IsUiThread();
        // A block may make further calls, which run inside it.
        OnUi([&] { OnUi([&] { innerRan = ui::IsUiThread(); }); });
        try {
            // Thrown on the UI thread but caught on the worker, so the hand-off has to carry the
            // exception across.
            OnUi([] { throw std::runtime_error("block failed"); });
        } catch (const std::runtime_error&) {
            caught = true;
        }
        // Set last, so the other flags are final once the pump sees it.
        finished = true;
    });
    EXPECT_TRUE(PumpFor([&] { return finished.load(); }));
    worker.join();
    EXPECT_FALSE(workerIsUi.load());
    EXPECT_TRUE(innerRan.load());
    EXPECT_TRUE(caught.load());
}

TEST_F(UiHandOff, PostedStepsRunInTheirOrderOnTheUiThread)
{
    constexpr int Steps = 200;
    std::atomic<int> ran { 0 }, offTheUiThread { 0 };
    // Needs no lock while the steps run on the UI thread, which also reads it below.
    std::vector<int> order;
    std::thread worker([&] {
        for (int step = 0; step < Steps; ++step) {
            // step is copied because the loop may have moved on by the time the posted step runs.
            ui::PostStep([&, step] {
                offTheUiThread += ui::IsUiThread() ? 0 : 1;
                order.push_back(step);
                // Counted after the push, so at 200 the order is complete.
                ++ran;
            });
        }
    });
    worker.join(); // Posting never waits for the UI thread.
    EXPECT_TRUE(PumpFor([&] { return ran.load() == Steps; }));
    EXPECT_EQ(offTheUiThread.load(), 0);
    for (int step = 0; step < Steps; ++step)
        EXPECT_EQ(order[static_cast<std::size_t>(step)], step);
    // On the UI thread a step runs at once.
    bool now = false;
    ui::PostStep([&] { now = true; });
    EXPECT_TRUE(now);
}
