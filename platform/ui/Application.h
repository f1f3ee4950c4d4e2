// Start of the windowing system for the process.
#pragma once

namespace platform::ui {

// Starts the UI toolkit on the calling thread, which becomes the UI thread. With
// no display and no platform chosen by the user, windows go to Qt's offscreen
// platform so that the server runs headless. Safe to call more than once.
// desktopEntry, when given, is the name of the program's desktop entry (without
// ".desktop"), by which a desktop matches the windows to their menu entry and icon.
void InitializeControls(int& argumentCount, char** arguments, const char* desktopEntry = nullptr);

}
