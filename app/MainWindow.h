// The main window handle, through which every control write and log line goes.
//
// DESIGN: set by the UI thread as the first step of the main window's Init and
// cleared by it during shutdown, just before the dialog ends; other threads only
// read it. Once it is null, control writes and log lines have no effect.
#pragma once

#include <atomic>

namespace platform::ui {
struct Dialog;
}

extern std::atomic<platform::ui::Dialog*> MainWindowHandle;

// The main window's title, by which a second start finds the first one.
extern const char MainWindowTitle[];

// The name of the program's desktop entry, by which a desktop finds its icon.
extern const char DesktopEntryName[];
