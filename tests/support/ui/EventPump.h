// Pumping the UI thread's events from a test: what is pending now, or until a
// condition holds.
#pragma once

#include <chrono>
#include <functional>

namespace httpd::test::gui {

// Handles the events pending on the UI thread (timers, calls from other threads)
// and returns. Does nothing before the UI exists.
void ProcessEvents();

// Handles events until done() holds or the limit has passed; returns done().
// Before the UI exists it only waits.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

}
