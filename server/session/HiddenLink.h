// The private link's key kept out of what the log, standard output and the window
// show of a request.
#pragma once

#include <string>

// The text with the current key, wherever it stands and however it is spelled,
// written "<link>" (HideLinkKey). Any thread.
std::string WithLinkHidden(const char* text);
