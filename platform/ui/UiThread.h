// Work handed to the UI thread from other threads. The layer's control calls made
// on another thread are carried out on the UI thread while their caller waits, one
// at a time (detail::OnUi); PostStep hands over work whose caller needs no answer.
#pragma once

#include <functional>

namespace platform::ui {

// Queues block to run on the UI thread as one step, from the event loop, and returns
// at once; block must own what it uses. Steps run in the order in which they were
// handed over, in one queue with the control calls of other threads. Called on the
// UI thread itself, or before the UI exists, it runs the block at once instead, ahead
// of anything still queued.
void PostStep(std::function<void()> block);

bool IsUiThread();

}
