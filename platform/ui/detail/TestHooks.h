// Seams that the test library fills in: answers to message boxes, and a call when
// a dialog has appeared. Unset in the program. UI thread only.
#pragma once

#include "platform/ui/Testing.h"

#include <functional>

namespace platform::ui::detail {

// While it holds a function, message boxes are answered by it and not shown.
std::function<MessageResult(const testing::MessageBoxRequest&)>& MessageBoxResponder();

// Called with each dialog once it is initialised and shown.
using DialogAppearedHook = void (*)(Dialog* dialog);
extern DialogAppearedHook DialogAppeared;

}
