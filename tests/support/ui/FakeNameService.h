// A stand-in for the local network's name responder on the message bus that the
// program takes for the system bus (DBUS_SYSTEM_BUS_ADDRESS): it answers
// GetHostNameFqdn with the name it is given and announces renames as the
// responder's StateChanged signal does.
#pragma once

#include <memory>
#include <string>

namespace httpd::test::gui {

class FakeNameService {
public:
    // Takes the responder's service name on the bus; Running() says whether it could.
    explicit FakeNameService(const std::string& hostName);
    // Gives the service name up again, as a responder that ends does.
    ~FakeNameService();
    FakeNameService(const FakeNameService&) = delete;
    FakeNameService& operator=(const FakeNameService&) = delete;

    bool Running() const;
    // A new name, announced as a collision's renaming is: registering, then running.
    void Rename(const std::string& hostName);

    struct Parts;

private:
    std::unique_ptr<Parts> parts_;
};

}
