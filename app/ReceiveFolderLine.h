// The share group's lines about receiving: where files sent from other devices go,
// and whether that folder can take them. Shown while receiving is on, blank while it
// is off. UI thread only.
#pragma once

namespace platform::ui {
struct Dialog;
}

// Looks at the receive folder of the settings in memory and shows what it found;
// the share panel calls it at each of its looks.
void ShowReceiveFolder(platform::ui::Dialog* window);
