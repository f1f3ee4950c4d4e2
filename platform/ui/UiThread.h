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

bool IsUiThread();

}
