// Finding the running instance's window by its title, through a per-user
// rendezvous that the instance opens when its ownerless dialog is created.
#pragma once

namespace platform::ui {

// A connection to a running instance's window.
struct RunningWindow;

// Returns the running instance's window of that title, or null when there is none
// (no rendezvous, or a stale one that nobody answers).
RunningWindow* FindWindowByTitle(const char* title);

// Asks the window to show itself in its normal state and come to the front, then
// releases the handle.
void ShowNormalAndBringToFront(RunningWindow* window);

}
