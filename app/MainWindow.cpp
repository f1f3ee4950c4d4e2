/*
 * Holds the main window handle, null until Init stores it, and two fixed names.
 */
#include "app/MainWindow.h"

std::atomic<platform::ui::Dialog*> MainWindowHandle { nullptr };

const char MainWindowTitle[] = "Lintrawen HTTPd";

const char DesktopEntryName[] = "example.lintrawen.httpd";
