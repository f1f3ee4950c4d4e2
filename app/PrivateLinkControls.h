// The share group's private link: the check box "Only devices with this link" and
// the button "New Link". UI thread only.
#pragma once

namespace platform::ui {
struct Dialog;
}

// Shows the check box as the settings have it, and "New Link" usable only while it
// is ticked.
void ShowPrivateLinkControls(platform::ui::Dialog* window);

// The check box was clicked: turns the private link on (making its key the first
// time) or off, stores it, and shows the address with or without the key.
void PrivateLinkClicked(platform::ui::Dialog* window);

// "New Link" was clicked: replaces the key at once, stores it and shows the new
// address and code.
void NewLinkClicked(platform::ui::Dialog* window);
