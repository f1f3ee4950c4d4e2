// A stand-in for the desktop's notification service on the bus that
// DBUS_SESSION_BUS_ADDRESS names: it keeps every notice it is sent, answers with
// the notice's id, and sends the service's ActionInvoked and NotificationClosed
// signals when the test says so. Also a watch on what the program asks the desktop
// to open, so that no file manager starts.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace httpd::test::gui {

struct SentNotice {
    unsigned Id;
    std::string Sender, Icon, Summary, Body, DesktopEntry;
    std::vector<std::string> Actions; // Keys and labels in turn.
};

class FakeNotificationService {
public:
    // Takes the service's name on the bus; Running() says whether it could.
    FakeNotificationService();
    ~FakeNotificationService();
    FakeNotificationService(const FakeNotificationService&) = delete;
    FakeNotificationService& operator=(const FakeNotificationService&) = delete;

    bool Running() const;
    const std::vector<SentNotice>& Notices() const;
    // What a user's click on the notice's action does.
    void InvokeAction(unsigned id, const std::string& action);
    // What the notice's closing (expired, or dismissed) does.
    void Close(unsigned id);

    struct Parts;

private:
    std::unique_ptr<Parts> parts_;
};

// While it exists, every local file or folder that the program asks the desktop to
// open is kept here instead (QDesktopServices' handler for file URLs).
class OpenedFolders {
public:
    OpenedFolders();
    ~OpenedFolders();
    OpenedFolders(const OpenedFolders&) = delete;
    OpenedFolders& operator=(const OpenedFolders&) = delete;

    const std::vector<std::string>& Paths() const;

    struct Parts;

private:
    std::unique_ptr<Parts> parts_;
};

}
