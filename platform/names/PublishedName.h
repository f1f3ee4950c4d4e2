// The name under which the system's multicast-DNS responder (the Avahi daemon)
// publishes this computer on the local network, asked over D-Bus.
#pragma once

#include <string>

namespace platform::names {

// The published name, such as "laptop.local", or the empty text while no responder
// runs, it has not answered yet, or it is choosing a new name. The first call starts
// following the responder (its start, its end and its renames) from the UI thread's
// event loop; no call waits for an answer, and none starts a responder that is not
// running. UI thread only.
std::string PublishedHostName();

}
