// The fake service: an object at /org/freedesktop/Notifications with the interface
// org.freedesktop.Notifications on its own bus connection, under the service's name.
#include "tests/support/ui/FakeNotificationService.h"

#include <QDBusConnection>
#include <QDesktopServices>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <cstdlib>

namespace httpd::test::gui {

namespace {

const QString ServiceName = QStringLiteral("org.freedesktop.Notifications");
const QString ObjectPath = QStringLiteral("/org/freedesktop/Notifications");
const QString ConnectionName = QStringLiteral("fake-notification-service");
constexpr unsigned DismissedByUser = 2; // NotificationClosed's reason.

class NotificationsObject final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    std::vector<SentNotice> Kept;

public slots:
    uint Notify(const QString& sender, uint, const QString& icon, const QString& summary, const QString& body,
        const QStringList& actions, const QVariantMap& hints, int)
    {
        // Ids count up from 1: with two notices kept, the next one gets id 3. Nothing is ever
        // removed from Kept, so no id repeats. The id of a notice to replace (the unnamed uint) is
        // ignored, so a replacement is kept as a further notice.
        SentNotice notice { static_cast<unsigned>(Kept.size() + 1), sender.toStdString(), icon.toStdString(),
            summary.toStdString(), body.toStdString(),
            hints.value(QStringLiteral("desktop-entry")).toString().toStdString(), {} };
        for (const QString& action : actions)
            notice.Actions.push_back(action.toStdString());
        Kept.push_back(notice);
        return notice.Id;
    }
    QStringList GetCapabilities() { return { QStringLiteral("actions"), QStringLiteral("body") }; }
    // Reached as a bus call and through Close() alike; the reason is the same for both, and the id
    // is not looked up in Kept.
    void CloseNotification(uint id) { emit NotificationClosed(id, DismissedByUser); }

signals:
    void ActionInvoked(uint id, const QString& action);
    void NotificationClosed(uint id, uint reason);
};

class UrlCatcher final : public QObject {
    Q_OBJECT

public:
    std::vector<std::string> Paths;

public slots:
    void Open(const QUrl& url) { Paths.push_back(url.toLocalFile().toStdString()); }
};

}

struct FakeNotificationService::Parts {
    NotificationsObject Service;
    // QDBusConnection has no default constructor; a name that was never connected gives a
    // disconnected handle until the constructor replaces it.
    QDBusConnection Bus { QStringLiteral("unconnected") };
    bool Registered = false;
};

FakeNotificationService::FakeNotificationService()
    : parts_(std::make_unique<Parts>())
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address)
        return;
    parts_->Bus = QDBusConnection::connectToBus(QString::fromUtf8(address), ConnectionName);
    // Each step runs only if the one before succeeded. The service name comes last, so a client
    // that sees it on the bus finds the object already there.
    parts_->Registered = parts_->Bus.isConnected()
        && parts_->Bus.registerObject(
            ObjectPath, &parts_->Service, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)
        && parts_->Bus.registerService(ServiceName);
}

FakeNotificationService::~FakeNotificationService()
{
    if (parts_->Registered)
        parts_->Bus.unregisterService(ServiceName);
    parts_->Bus.unregisterObject(ObjectPath);
    // Qt keeps connections by name: without this, the next instance would be handed this old
    // connection instead of a new one.
    QDBusConnection::disconnectFromBus(ConnectionName);
}

bool FakeNotificationService::Running() const
{
    return parts_->Registered;
}

const std::vector<SentNotice>& FakeNotificationService::Notices() const
{
    // The live list, not a copy: it grows as this object's thread handles bus calls, and growth
    // can invalidate references to its elements.
    return parts_->Service.Kept;
}

void FakeNotificationService::InvokeAction(unsigned id, const std::string& action)
{
    emit parts_->Service.ActionInvoked(id, QString::fromStdString(action));
}

void FakeNotificationService::Close(unsigned id)
{
    parts_->Service.CloseNotification(id);
}

struct OpenedFolders::Parts {
    UrlCatcher Catcher;
};

OpenedFolders::OpenedFolders()
    : parts_(std::make_unique<Parts>())
{
    // The handler is process-wide and found by the slot's name as a string, so renaming Open means
    // changing it here too.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &parts_->Catcher, "Open");
}

OpenedFolders::~OpenedFolders()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

const std::vector<std::string>& OpenedFolders::Paths() const
{
    return parts_->Catcher.Paths;
}

}

#include "FakeNotificationService.moc"
