// Pictures of dialogs, for a person to look at.
#pragma once

#include "platform/ui/Dialog.h"

#include <cstdint>
#include <string>
#include <vector>

namespace httpd::test::gui {

// Renders the window, with its lists and texts as they are now, to a PNG file;
// false when the dialog is gone or the file could not be written.
bool SaveScreenshot(platform::ui::Dialog* dialog, const std::string& pngPath);

// A control as the screen shows it, in device pixels.
struct Picture {
    int Width = 0;
    int Height = 0;
    double DevicePixelRatio = 1; // Device pixels per device-independent pixel.
    std::vector<std::uint32_t> Pixels; // 0xAARRGGBB, row by row.

    std::uint32_t At(int x, int y) const { return Pixels[static_cast<std::size_t>(y * Width + x)]; }
};

// Renders the control as it is now; empty when it is gone.
Picture GrabControl(platform::ui::Dialog* dialog, int id);
// The same picture in a PNG file; false when it could not be written.
bool SaveControlScreenshot(platform::ui::Dialog* dialog, int id, const std::string& pngPath);

}
