// Start and end of the socket library: the ended mark and the listening sockets that
// ending shuts down, so that a listener blocked in accept() returns.
//
// DESIGN: the listener thread registers its socket (Listen) and forgets it
// (CloseSocket); the UI thread ends the library. The registry is guarded by one
// mutex. shutdown() is called with the mutex held: it never blocks on a listening
// socket, and holding the lock keeps CloseSocket from closing the socket (and the
// number from being reused by another descriptor) while it is shut down.
#include "platform/net/Sockets.h"
#include "platform/net/detail/ListeningSockets.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <sys/socket.h>
#include <vector>

namespace platform::net {

namespace {

std::atomic<bool> Ended { false };
std::mutex RegistryMutex;
std::vector<int> ListeningSockets;

}

bool StartSocketLibrary()
{
    // Nothing needs setting up on Linux; clearing the mark lets a library that ended
    // be started again.
    Ended.store(false, std::memory_order_release);
    return true;
}

void EndSocketLibrary()
{
    std::lock_guard<std::mutex> guard(RegistryMutex);
    // The mark is set before the shut-down, so that the failing accept() that
    // follows is seen as the end.
    Ended.store(true, std::memory_order_release);
    for (int socket : ListeningSockets)
        shutdown(socket, SHUT_RDWR);
}

namespace detail {

void RegisterListeningSocket(int socket)
{
    std::lock_guard<std::mutex> guard(RegistryMutex);
    try {
        ListeningSockets.push_back(socket);
    } catch (const std::bad_alloc&) {
        // Unregistered, the socket is still shut down below if the library ended;
        // only a later end would miss it.
    }
    if (Ended.load(std::memory_order_acquire))
        shutdown(socket, SHUT_RDWR);
}

void ForgetListeningSocket(int socket)
{
    std::lock_guard<std::mutex> guard(RegistryMutex);
    ListeningSockets.erase(
        std::remove(ListeningSockets.begin(), ListeningSockets.end(), socket), ListeningSockets.end());
}

bool LibraryHasEnded()
{
    return Ended.load(std::memory_order_acquire);
}

}

}
