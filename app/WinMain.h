// Start and end of the program.
#pragma once

// The program's start: single-instance check, settings, socket library, then the
// main window until the user shuts the server down. Returns 0 on every path.
int WinMain(int argumentCount, char** arguments);
