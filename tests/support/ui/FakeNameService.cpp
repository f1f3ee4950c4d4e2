// The fake responder: an object at "/" with the interface
// org.freedesktop.Avahi.Server on its own bus connection, under the service name
// org.freedesktop.Avahi.
#include "tests/support/ui/FakeNameService.h"

#include <QDBusConnection>
#include <QObject>

#include <cstdlib>

namespace httpd::test::gui {

namespace {

constexpr int StateRegistering = 1, StateRunning = 2; // The responder's states.

// Qt exports the slot as a bus method and the signal as a bus signal, under the interface name
// given in the class info.
class ServerObject final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Avahi.Server")

public:
    // Read afresh by each GetHostNameFqdn call, so a change shows in the next answer.
    QString Name;

public slots:
    QString GetHostNameFqdn() { return Name; }

signals:
    void StateChanged(int state, const QString& error);
};

}

struct FakeNameService::Parts {
    ServerObject Server;
    // QDBusConnection has no default constructor; a name that belongs to no connection gives a
    // disconnected one.
    QDBusConnection Bus { QStringLiteral("unconnected") };
    bool Registered = false;
};

FakeNameService::FakeNameService(const std::string& hostName)
    : parts_(std::make_unique<Parts>())
{
    parts_->Server.Name = QString::fromStdString(hostName);
    const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    if (!address)
        return;
    parts_->Bus = QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("fake-name-service"));
    // The object goes on the bus before the service name, so a client that sees the name appear
    // can call it at once.
    parts_->Registered = parts_->Bus.isConnected()
        && parts_->Bus.registerObject(
            QStringLiteral("/"), &parts_->Server, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)
        && parts_->Bus.registerService(QStringLiteral("org.freedesktop.Avahi"));
}

FakeNameService::~FakeNameService()
{
    // The bus's own thread deletes the connection later and, in doing so, looks at
    // the objects still connected to it: the object lets go of every connection
    // first, under Qt's locks, so that thread never reaches it once it is gone.
    QObject::disconnect(&parts_->Server, nullptr, nullptr, nullptr);
    if (parts_->Registered)
        parts_->Bus.unregisterService(QStringLiteral("org.freedesktop.Avahi"));
    parts_->Bus.unregisterObject(QStringLiteral("/"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-name-service"));
}

bool FakeNameService::Running() const
{
    return parts_->Registered;
}

void FakeNameService::Rename(const std::string& hostName)
{
    emit parts_->Server.StateChanged(StateRegistering, QString());
    // Changed between the two signals, so a listener that asks on hearing the running state gets
    // the new name.
    parts_->Server.Name = QString::fromStdString(hostName);
    emit parts_->Server.StateChanged(StateRunning, QString());
}

}

#include "FakeNameService.moc"
