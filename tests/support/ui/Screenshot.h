// Pictures of dialogs, for a person to look at.
#pragma once

#include "platform/ui/Dialog.h"

#include <string>

namespace httpd::test::gui {

// Renders the window, with its lists and texts as they are now, to a PNG file;
// false when the dialog is gone or the file could not be written.
bool SaveScreenshot(platform::ui::Dialog* dialog, const std::string& pngPath);

}
