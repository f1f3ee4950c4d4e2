// A message bus of the test's own standing for the session bus: a dbus-daemon
// started by the test, whose address DBUS_SESSION_BUS_ADDRESS names while it runs.
// It offers no service of its own and starts none, so only what the test puts on
// it answers there.
#pragma once

#include <string>
#include <sys/types.h>

namespace httpd::test {

class PrivateSessionBus {
public:
    // Starts the daemon and points DBUS_SESSION_BUS_ADDRESS at it; Running() says
    // whether it could (dbus-daemon may not be installed).
    PrivateSessionBus();
    // Ends the daemon (its own process, by its id) and puts the variable back.
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    bool Running() const { return !address_.empty(); }
    const std::string& Address() const { return address_; }

private:
    pid_t daemon_ = -1;
    std::string address_;
    std::string previous_;
    bool hadPrevious_ = false;
};

}
