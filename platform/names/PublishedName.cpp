// PublishedHostName: the responder's org.freedesktop.Avahi.Server interface on the
// system bus, asked without waiting; its StateChanged signal and the bus's news of
// the service's owner say when to ask again.
#include "platform/names/PublishedName.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

namespace platform::names {

namespace {

const QString Service = QStringLiteral("org.freedesktop.Avahi");
const QString ServerPath = QStringLiteral("/");
const QString ServerInterface = QStringLiteral("org.freedesktop.Avahi.Server");
constexpr int ServerRunning = 2; // AVAHI_SERVER_RUNNING: the name is published.
constexpr int AnswerTimeout = 5000; // Milliseconds.

class NameWatch final : public QObject {
    Q_OBJECT

public:
    NameWatch()
        : QObject(QCoreApplication::instance())
        , bus_(QDBusConnection::systemBus())
    {
        // Without a system bus there is no responder to ask.
        if (!bus_.isConnected())
            return;
        auto* owner = new QDBusServiceWatcher(Service, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(owner, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                Forget();
                if (!newOwner.isEmpty())
                    Ask();
            });
        bus_.connect(Service, ServerPath, ServerInterface, QStringLiteral("StateChanged"), this,
            SLOT(StateChanged(int, QString)));
        Ask();
    }

    const std::string& Name() const { return name_; }

private slots:
    // A collision renames the computer: the responder passes through other states
    // and publishes the new name when it runs again.
    void StateChanged(int state, const QString&)
    {
        Forget();
        if (state == ServerRunning)
            Ask();
    }

private:
    void Forget()
    {
        name_.clear();
        ++question_; // An answer still on its way is out of date.
    }

    void Ask()
    {
        QDBusMessage call
            = QDBusMessage::createMethodCall(Service, ServerPath, ServerInterface, QStringLiteral("GetHostNameFqdn"));
        // A responder that is not running is not started for this.
        call.setAutoStartService(false);
        auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call, AnswerTimeout), this);
        connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, question = ++question_](QDBusPendingCallWatcher* answered) {
                const QDBusPendingReply<QString> reply = *answered;
                if (question == question_ && reply.isValid())
                    name_ = reply.value().toStdString();
                answered->deleteLater();
            });
    }

    QDBusConnection bus_;
    std::string name_;
    unsigned question_ = 0;
};

}

std::string PublishedHostName()
{
    // Made on the first call, on the UI thread, and owned by the application.
    static NameWatch* watch = new NameWatch();
    return watch->Name();
}

}

#include "PublishedName.moc"
