// Modal message boxes over a dialog, or with no owner.
#pragma once

namespace platform::ui {

struct Dialog;

enum class MessageIcon { Error, Question, Information };
enum class MessageButtons { Ok, YesNo }; // Yes is the default of Yes/No.
enum class MessageResult { Ok, Yes, No };

// Shows the box and returns the button that closed it. A null caption gives the
// system's default caption, "Error". Timers and calls from other threads go on
// while the box is open. UI thread only.
MessageResult ShowMessageBox(
    Dialog* owner, const char* text, const char* caption, MessageIcon icon, MessageButtons buttons);

}
