// Answers to the message boxes that a test makes the program show. Each box is
// read from its real window as it appears and closed by a click on the button the
// test names, so the box the user would see is the box the test checks.
#pragma once

#include "platform/ui/MessageBox.h"

#include <functional>
#include <optional>
#include <string>

namespace httpd::test::gui {

// What a shown box asks. An empty optional is an icon, a set of buttons or a
// default that ShowMessageBox never makes.
struct MessageBoxRequest {
    platform::ui::Dialog* Owner; // The dialog the box is modal over; null for none.
    std::string Text;
    std::string Caption;
    std::optional<platform::ui::MessageIcon> Icon;
    std::optional<platform::ui::MessageButtons> Buttons;
    std::optional<platform::ui::MessageResult> Default; // The button that Enter presses.
};

// While set, every message box shown is handed to responder, and the button that
// it returns is clicked from the box's own loop. A box without that button fails
// the test and is closed with Escape. Null leaves boxes open for the user. UI
// thread only.
void SetMessageBoxResponder(std::function<platform::ui::MessageResult(const MessageBoxRequest&)> responder);

}
