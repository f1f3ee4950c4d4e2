// AcceptConnections.
//
// DESIGN: rather than one listener that hands each connection to a thread, the
// threads wait in accept() themselves, and the system wakes exactly one of them for
// each client: no lock or queue of ours stands between a connection and its thread.
// At most two wait in accept() at a time, since every thread that waits there
// contends for the listening socket's own lock; a thread that has served its
// connection goes back there when fewer wait, and otherwise parks, alone on its own
// semaphore (ParkThisThread). A thread that takes a client wakes a parked thread (or
// starts one when none is parked) only when it leaves none waiting: under load the
// threads that finish keep accept() manned, and no thread sleeps and wakes twice per
// client. The count of waiting threads is one atomic. Each connection still has a
// thread of its own while it is served, and its record is listed before the thread
// reads a byte of it.
#include "server/connections/AcceptConnections.h"

#include "platform/net/Sockets.h"
#include "platform/process/Process.h"
#include "server/connections/AdmitConnection.h"
#include "server/connections/ConnectionThread.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace net = platform::net;

namespace {

// Threads now waiting in accept(), how many may, and how many at least must.
std::atomic<int> WaitingThreads { 0 };
constexpr int WaitingWanted = 2;
constexpr int WaitingNeeded = 1;

// How long a thread without work stays.
constexpr auto IdleLifetime = std::chrono::seconds(5);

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
            // Parked threads of this listener end with it, one waking the next, so
            // that none is left to take a wake meant for a later listener's thread.
            (void)platform::process::WakeParkedThread();
            return 0;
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
        // Another waits for the next client while this one serves. If no thread can
        // start, the next client waits in the backlog until one is free.
        if (WaitingThreads.load() < WaitingNeeded && !platform::process::WakeParkedThread())
            (void)platform::process::StartThread(AcceptConnections, listeningSocket);
        ConnectionThread(record);
        // Back to accept() only when too few wait there; otherwise parked until woken.
        if (WaitingThreads.load() >= WaitingWanted
            && platform::process::ParkThisThread(IdleLifetime) != platform::process::ParkOutcome::Woken)
            return 0;
    }
}
