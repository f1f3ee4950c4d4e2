// Widgets for a template's controls, placed at their rectangles in template order.
#pragma once

#include "platform/ui/DialogTemplate.h"
#include "platform/ui/detail/DialogWindow.h"

#include <span>
#include <vector>

namespace platform::ui::detail {

// Creates the controls as children of window, wired to send their notifications
// through it; window's base units must already be set.
std::vector<ControlEntry> BuildControls(DialogWindow* window, std::span<const ControlTemplate> controls);

}
