// "Open on Another Device", the group at the right of the main window: the address
// that a device on the same network opens, its QR code, the name the local network
// publishes, a Copy Address button, the private link (PrivateLinkControls), whether
// the shared folder can be shared and, while receiving is on, where received files
// go (ReceiveFolderLine.h).
// UI thread only, besides NoticeListeningPort (declared with the server's notices).
//
// DESIGN: the listener tells the port it listens on once; the network and the
// folder are looked at again every ShareLookPeriod from the window's timer, on the
// UI thread (a few small reads of /proc, /sys and the folder). That follows a new
// Wi-Fi, a cable, a folder made or removed within that period, whatever changed
// them, with no thread of its own and no work between two looks.
#pragma once

#include <cstdint>

// How often the network and the folder are looked at again.
constexpr std::uint32_t ShareLookPeriod = 2000; // Milliseconds.

// Shows the folder at once and no address until the listener has told its port;
// the main window's Init calls it before it starts the listener.
void StartSharePanel();

// Looks at the network, the published name and the folder, and shows what it found.
void ShowSharePanel();

// Shows the panel again when ShareLookPeriod has passed since the last look; called
// on every timer step.
void LookAgainWhenDue();

// Puts the address shown on the clipboard (Copy Address).
void CopyShareAddress();
