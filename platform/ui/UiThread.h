// The one way from a worker thread into the UI: a block of control calls run as a
// single indivisible step on the UI thread while the caller waits.
#pragma once

#include <functional>

namespace platform::ui {

// Runs block on the UI thread and returns when it has run. On the UI thread itself
// it runs at once. No other control call or message is handled in the middle of the
// block, so a block of several calls is one step as every other thread sees it.
// Before the UI exists the block runs on the calling thread.
void RunAsOneStep(const std::function<void()>& block);

// Queues block to run on the UI thread as one step, after every step queued before
// it, and returns at once; block must own what it uses. For work whose caller needs
// no answer, such as a log line: the caller neither waits nor has to be woken again.
// On the UI thread, and before the UI exists, it runs at once.
void PostStep(std::function<void()> block);

bool IsUiThread();

}
