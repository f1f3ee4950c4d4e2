// ShowFolderNotice over QtDBus: Notify sent without waiting (its answer, the
// notice's id, comes back through the event loop), the service's ActionInvoked and
// NotificationClosed signals followed, and the folder opened through
// QDesktopServices, which hands it to the desktop's file opener.
#include "platform/notify/DesktopNotice.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <cstdlib>
#include <deque>
#include <utility>

namespace platform::notify {

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString ServicePath = QStringLiteral("/org/freedesktop/Notifications");
const QString ServiceInterface = QStringLiteral("org.freedesktop.Notifications");
const QString ConnectionName = QStringLiteral("lintrawen-notices");
const QString DefaultAction = QStringLiteral("default");
// A service that the bus starts for this notice may take a while to answer.
constexpr int AnswerTimeout = 25000; // Milliseconds.
constexpr int ServerDecidesExpiry = -1;
// Notices whose action may still be invoked; a service that never says a notice
// closed cannot make the list grow without end.
constexpr std::size_t FollowedNotices = 64;

// The session bus's address: the one the session names, else the usual socket in
// the runtime folder, else none. libdbus's own fallback would start a bus of its
// own (autolaunch), which no notification service would ever reach.
QString SessionBusAddress()
{
    const char* named = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (named && *named)
        return QString::fromUtf8(named);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return QString();
    const QString socket = QFile::decodeName(runtime) + QStringLiteral("/bus");
    return QFileInfo::exists(socket) ? QStringLiteral("unix:path=") + socket : QString();
}

class NoticeService final : public QObject {
    Q_OBJECT

public:
    NoticeService()
        : QObject(QCoreApplication::instance())
        , bus_(ConnectionName)
    {
    }

    void Show(const FolderNotice& notice)
    {
        if (!Join())
            return;
        QDBusMessage call
            = QDBusMessage::createMethodCall(Service, ServicePath, ServiceInterface, QStringLiteral("Notify"));
        QVariantMap hints;
        hints.insert(QStringLiteral("desktop-entry"), QString::fromUtf8(notice.DesktopEntry));
        call << QString::fromUtf8(notice.Sender) << 0u << QString::fromUtf8(notice.Icon)
             << QString::fromUtf8(notice.Summary) << QString()
             << QStringList { DefaultAction, QString::fromUtf8(notice.ActionLabel) } << hints << ServerDecidesExpiry;
        auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call, AnswerTimeout), this);
        connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, folder = QFile::decodeName(notice.Folder)](QDBusPendingCallWatcher* answered) {
                const QDBusPendingReply<uint> reply = *answered;
                if (reply.isValid())
                    Follow(reply.value(), folder);
                answered->deleteLater();
            });
    }

private slots:
    void ActionInvoked(uint id, const QString& action)
    {
        for (const auto& [followed, folder] : followed_)
            if (followed == id && action == DefaultAction)
                (void)QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    }

    void NotificationClosed(uint id, uint) { Forget(id); }

private:
    // Connects to the session bus, again when an earlier connection has gone, and
    // follows the service's signals there. False when there is no bus to join.
    bool Join()
    {
        if (bus_.isConnected())
            return true;
        QDBusConnection::disconnectFromBus(ConnectionName);
        followed_.clear();
        const QString address = SessionBusAddress();
        if (address.isEmpty())
            return false;
        bus_ = QDBusConnection::connectToBus(address, ConnectionName);
        if (!bus_.isConnected())
            return false;
        bus_.connect(Service, ServicePath, ServiceInterface, QStringLiteral("ActionInvoked"), this,
            SLOT(ActionInvoked(uint, QString)));
        bus_.connect(Service, ServicePath, ServiceInterface, QStringLiteral("NotificationClosed"), this,
            SLOT(NotificationClosed(uint, uint)));
        // A service that ends or is replaced takes its notices with it, and the next
        // one numbers its own from the start again: an old id would name another
        // program's notice.
        delete owner_;
        owner_ = new QDBusServiceWatcher(Service, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(owner_, &QDBusServiceWatcher::serviceOwnerChanged, this, [this] { followed_.clear(); });
        return true;
    }

    void Forget(uint id)
    {
        std::erase_if(followed_, [id](const auto& entry) { return entry.first == id; });
    }

    void Follow(uint id, const QString& folder)
    {
        Forget(id);
        if (followed_.size() >= FollowedNotices)
            followed_.pop_front();
        followed_.emplace_back(id, folder);
    }

    QDBusConnection bus_;
    QDBusServiceWatcher* owner_ = nullptr;
    std::deque<std::pair<uint, QString>> followed_;
};

}

void ShowFolderNotice(const FolderNotice& notice)
{
    // Made on the first call, on the UI thread, and owned by the application.
    static NoticeService* service = new NoticeService();
    service->Show(notice);
}

}

#include "DesktopNotice.moc"
