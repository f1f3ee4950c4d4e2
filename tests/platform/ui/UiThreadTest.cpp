// RunAsOneStep: blocks from worker threads run whole on the UI thread, one at a
// time, and every caller gets back.
#include "TestDialog.h"

#include "platform/ui/Controls.h"
#include "platform/ui/UiThread.h"

#include <atomic>
#include <map>
#include <stdexcept>
#include <thread>

using namespace uitest;
namespace ui = platform::ui;
namespace testing_ui = httpd::test::gui;

using RunAsOneStep = OpenDialog;

TEST_F(RunAsOneStep, BlocksFromManyThreadsRunWholeOnTheUiThread)
{
    constexpr int Threads = 8, Steps = 150;
    std::atomic<int> finished { 0 };
    std::atomic<int> blocksOffTheUiThread { 0 };
    std::vector<std::thread> workers;
    for (int thread = 0; thread < Threads; ++thread) {
        workers.emplace_back([&, thread] {
            for (int step = 0; step < Steps; ++step) {
                const std::string tag = std::to_string(thread) + ":" + std::to_string(1000 + step);
                ui::RunAsOneStep([&] {
                    if (!ui::IsUiThread())
                        ++blocksOffTheUiThread;
                    ui::ListAddString(dialog, IdQuietList, ("a " + tag).c_str());
                    ui::ListAddString(dialog, IdQuietList, ("b " + tag).c_str());
                });
            }
            ++finished;
        });
    }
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
        EXPECT_LT(lastOfThread[thread], first);
        lastOfThread[thread] = first;
    }
}

TEST_F(RunAsOneStep, OnTheUiThreadABlockRunsAtOnce)
{
    bool ran = false;
    ui::RunAsOneStep([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(ui::IsUiThread());
}

TEST_F(RunAsOneStep, NestedStepsAndFailuresComeBackToTheCaller)
{
    std::atomic<bool> finished { false };
    std::atomic<bool> innerRan { false }, caught { false }, workerIsUi { true };
    std::thread worker([&] {
        workerIsUi = ui::IsUiThread();
        // A block may make further calls, which run inside it.
        ui::RunAsOneStep([&] { ui::RunAsOneStep([&] { innerRan = ui::IsUiThread(); }); });
        try {
            ui::RunAsOneStep([] { throw std::runtime_error("block failed"); });
        } catch (const std::runtime_error&) {
            caught = true;
        }
        finished = true;
    });
    EXPECT_TRUE(PumpFor([&] { return finished.load(); }));
    worker.join();
    EXPECT_FALSE(workerIsUi.load());
    EXPECT_TRUE(innerRan.load());
    EXPECT_TRUE(caught.load());
}
