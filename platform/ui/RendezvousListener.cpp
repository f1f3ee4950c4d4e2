// The listening side of the single-instance rendezvous, opened with an ownerless
// dialog and closed with it. It serves peers of the same user only, and only the
// one request it knows; nothing it does can block the UI thread.
#include "platform/ui/detail/Rendezvous.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/detail/DialogWindow.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace platform::ui::detail {

namespace {

// Longer than the one known request: anything past it is not a request of ours.
constexpr std::size_t LongestRequest = 64;
// A peer that has not sent its line by then is dropped.
constexpr int PeerTimeLimitMilliseconds = 2000;
constexpr std::size_t MostPeers = 8;
constexpr int Backlog = 8;

struct Peer {
    int Socket;
    std::string Received;
    QSocketNotifier* Notifier = nullptr;
    QTimer* Deadline = nullptr;
};

sockaddr_un AddressOf(const std::string& path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

// True when nobody listens at the address any more: a socket file left by an
// instance that died refuses connections.
bool IsStale(const sockaddr_un& address)
{
    int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (probe < 0)
        return false;
    int connected = connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    int error = errno;
    close(probe);
    return connected != 0 && (error == ECONNREFUSED || error == ENOENT);
}

bool IsSameUser(int socket)
{
    ucred credentials {};
    socklen_t length = sizeof credentials;
    if (getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    // SO_PEERCRED gives the peer's effective user id.
    return credentials.uid == geteuid();
}

class Listener final : public QObject {
public:
    Listener(DialogWindow* window, int socket, std::string path, const struct stat& bound)
        : QObject(window)
        , window_(window)
        , socket_(socket)
        , path_(std::move(path))
        , device_(bound.st_dev)
        , inode_(bound.st_ino)
    {
        notifier_ = new QSocketNotifier(socket_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] { AcceptPeers(); });
    }

    ~Listener() override
    {
        // Notifiers go before their descriptors: Qt must not watch a closed one.
        for (const std::unique_ptr<Peer>& peer : peers_)
            Close(*peer);
        notifier_->setEnabled(false);
        close(socket_);
        // Only the file this listener bound: another instance may have replaced it.
        struct stat status { };
        if (stat(path_.c_str(), &status) == 0 && status.st_dev == device_ && status.st_ino == inode_)
            unlink(path_.c_str());
    }

private:
    void AcceptPeers()
    {
        for (;;) {
            int peer = accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (peer < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (!IsSameUser(peer) || peers_.size() >= MostPeers) {
                close(peer);
                continue;
            }
            Watch(peer);
        }
    }

    void Watch(int socket)
    {
        auto peer = std::make_unique<Peer>();
        Peer* watched = peer.get();
        watched->Socket = socket;
        watched->Notifier = new QSocketNotifier(socket, QSocketNotifier::Read, this);
        connect(watched->Notifier, &QSocketNotifier::activated, this, [this, watched] { Read(watched); });
        watched->Deadline = new QTimer(this);
        watched->Deadline->setSingleShot(true);
        connect(watched->Deadline, &QTimer::timeout, this, [this, watched] { Finish(watched); });
        watched->Deadline->start(PeerTimeLimitMilliseconds);
        peers_.push_back(std::move(peer));
    }

    void Read(Peer* peer)
    {
        char bytes[LongestRequest];
        for (;;) {
            ssize_t received = recv(peer->Socket, bytes, sizeof bytes, MSG_DONTWAIT);
            if (received < 0 && errno == EINTR)
                continue;
            if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            if (received <= 0)
                break;
            peer->Received.append(bytes, static_cast<std::size_t>(received));
            if (peer->Received.find('\n') != std::string::npos || peer->Received.size() > LongestRequest)
                break;
        }
        if (peer->Received == ShowRequest)
            Answer(peer);
        Finish(peer);
    }

    void Answer(Peer* peer)
    {
        Dialog* dialog = window_->Record();
        ShowWindowNormal(dialog);
        BringToFront(dialog);
        // Three bytes fit any socket buffer; a peer that went away must not raise SIGPIPE.
        (void)send(peer->Socket, ShowReply, sizeof ShowReply - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    }

    static void Close(Peer& peer)
    {
        if (peer.Socket < 0)
            return;
        peer.Notifier->setEnabled(false);
        peer.Deadline->stop();
        close(peer.Socket);
        peer.Socket = -1;
    }

    // Closes the peer now and forgets it from the event loop, outside the
    // notifier's own signal.
    void Finish(Peer* peer)
    {
        Close(*peer);
        QTimer::singleShot(0, this, [this, peer] { Forget(peer); });
    }

    void Forget(Peer* peer)
    {
        for (auto at = peers_.begin(); at != peers_.end(); ++at) {
            if (at->get() == peer) {
                delete peer->Notifier;
                delete peer->Deadline;
                peers_.erase(at);
                return;
            }
        }
    }

    DialogWindow* window_;
    int socket_;
    std::string path_;
    dev_t device_;
    ino_t inode_;
    QSocketNotifier* notifier_ = nullptr;
    std::vector<std::unique_ptr<Peer>> peers_;
};

}

void OpenRendezvous(DialogWindow* window, const char* title)
{
    std::string path = RendezvousPath(title, FolderUse::Open);
    if (path.empty())
        return;
    const sockaddr_un address = AddressOf(path);
    struct stat existing { };
    if (lstat(path.c_str(), &existing) == 0) {
        // Another live instance keeps its rendezvous; so does a file that is no socket.
        if (!S_ISSOCK(existing.st_mode) || !IsStale(address))
            return;
        unlink(path.c_str());
    }
    int listening = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listening < 0)
        return;
    if (bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(listening);
        return;
    }
    struct stat bound { };
    if (listen(listening, Backlog) != 0 || stat(path.c_str(), &bound) != 0) {
        close(listening);
        unlink(path.c_str());
        return;
    }
    new Listener(window, listening, std::move(path), bound);
}

}
