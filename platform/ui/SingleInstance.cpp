// The asking side of the single-instance rendezvous: a second start finds the
// running window and asks it to come back. Needs no QApplication.
#include "platform/ui/SingleInstance.h"

#include "platform/ui/detail/Rendezvous.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace platform::ui {

struct RunningWindow {
    int Socket;
};

namespace {

// A running instance answers at once; a hung one must not hold up the start.
constexpr auto AnswerTimeLimit = std::chrono::seconds(2);
constexpr auto ConnectRetryPause = std::chrono::milliseconds(20);

using Clock = std::chrono::steady_clock;

int RemainingMilliseconds(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Connects without blocking; a full backlog is retried until the deadline.
bool ConnectBefore(int socket, const sockaddr_un& address, Clock::time_point deadline)
{
    for (;;) {
        if (connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN || Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(ConnectRetryPause);
    }
}

bool ListenerIsSameUser(int socket)
{
    ucred credentials {};
    socklen_t length = sizeof credentials;
    return getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && credentials.uid == geteuid();
}

bool SendBefore(int socket, const char* data, std::size_t length, Clock::time_point deadline)
{
    while (length > 0) {
        // MSG_NOSIGNAL: an instance that goes away meanwhile must not end this one.
        ssize_t sent = send(socket, data, length, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            data += sent;
            length -= static_cast<std::size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && errno != EAGAIN)
            return false;
        pollfd watched { socket, POLLOUT, 0 };
        if (poll(&watched, 1, RemainingMilliseconds(deadline)) <= 0)
            return false;
    }
    return true;
}

// Waits for the one-line answer, or for the other side to close, or the deadline.
void AwaitAnswer(int socket, Clock::time_point deadline)
{
    char answer[16];
    for (;;) {
        pollfd watched { socket, POLLIN, 0 };
        int ready = poll(&watched, 1, RemainingMilliseconds(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return;
        ssize_t received = recv(socket, answer, sizeof answer, MSG_DONTWAIT);
        if (received < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (received <= 0 || std::memchr(answer, '\n', static_cast<std::size_t>(received)))
            return;
    }
}

}

RunningWindow* FindWindowByTitle(const char* title)
{
    std::string path = detail::RendezvousPath(title, detail::FolderUse::Find);
    if (path.empty())
        return nullptr;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0)
        return nullptr;
    // A missing or refused rendezvous means no running window.
    if (!ConnectBefore(socket, address, Clock::now() + AnswerTimeLimit) || !ListenerIsSameUser(socket)) {
        close(socket);
        return nullptr;
    }
    return new RunningWindow { socket };
}

void ShowNormalAndBringToFront(RunningWindow* window)
{
    if (!window)
        return;
    const Clock::time_point deadline = Clock::now() + AnswerTimeLimit;
    if (SendBefore(window->Socket, detail::ShowRequest, sizeof detail::ShowRequest - 1, deadline))
        AwaitAnswer(window->Socket, deadline);
    close(window->Socket);
    delete window;
}

}
