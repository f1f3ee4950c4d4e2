// AcceptConnections.
//
// DESIGN: rather than one listener that hands each connection to a thread, every
// thread waits in accept() itself, and the system wakes exactly one of them for each
// client: no lock, queue or wake-up stands between a connection and its thread. The
// count of threads waiting is one atomic; a thread that takes a client while none
// other waits starts a new one before it serves, so some thread always waits. Each
// connection still has a thread of its own while it is served, and its record is
// listed before the thread reads a byte of it.
#include "server/AcceptConnections.h"

#include "platform/net/Sockets.h"
#include "platform/process/Process.h"
#include "server/AdmitConnection.h"
#include "server/ConnectionThread.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace net = platform::net;

namespace {

// Threads now waiting in accept().
std::atomic<int> WaitingThreads { 0 };

// Pause after descriptors or memory ran out, so that no thread spins while
// connections finish and give them back.
constexpr auto ResourceShortagePause = std::chrono::milliseconds(100);

// Leaves the waiting threads when another one stays; false for the last.
bool LeaveIfAnotherWaits()
{
    int waiting = WaitingThreads.load();
    while (waiting > 1) {
        if (WaitingThreads.compare_exchange_weak(waiting, waiting - 1))
            return true;
    }
    return false;
}

// Waits for a client; an Idle result means that this thread has left.
net::AcceptResult WaitForClient(int listening)
{
    WaitingThreads.fetch_add(1);
    for (;;) {
        net::AcceptResult accepted = net::Accept(listening);
        if (accepted.Status != net::AcceptStatus::Idle) {
            WaitingThreads.fetch_sub(1);
            return accepted;
        }
        if (LeaveIfAnotherWaits())
            return accepted;
    }
}

}

int AcceptConnections(void* listeningSocket)
{
    const auto listening = static_cast<int>(reinterpret_cast<std::intptr_t>(listeningSocket));
    for (;;) {
        const net::AcceptResult accepted = WaitForClient(listening);
        switch (accepted.Status) {
        case net::AcceptStatus::Accepted:
            break;
        case net::AcceptStatus::Ended:
        case net::AcceptStatus::Idle:
            return 0;
        case net::AcceptStatus::OutOfResources:
            std::this_thread::sleep_for(ResourceShortagePause);
            continue;
        case net::AcceptStatus::Passing:
            continue;
        }
        ConnectionRecord* record = AdmitConnection(accepted);
        if (!record)
            continue;
        // Another thread waits for the next client while this one serves. If none
        // can start, the next client waits in the backlog until this one is done.
        if (WaitingThreads.load() == 0)
            (void)platform::process::StartThread(AcceptConnections, listeningSocket);
        ConnectionThread(record);
    }
}
