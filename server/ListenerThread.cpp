// ListenerThread: set-up of the listening socket, then the accept loop.
#include "server/ListenerThread.h"

#include "platform/net/Sockets.h"
#include "server/AddressShare.h"
#include "server/AdmitConnection.h"
#include "server/RefuseConnection.h"
#include "server/RootFolderCheck.h"
#include "server/WindowNotices.h"
#include "settings/ServerSettings.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace net = platform::net;

namespace {

// Pause after descriptors or memory ran out, so the listener does not spin while
// connections finish and give them back.
constexpr auto ResourceShortagePause = std::chrono::milliseconds(100);

void LogBoundAddresses(std::uint16_t port)
{
    std::vector<std::string> addresses = net::LocalIpv4Addresses();
    // Bound to every address anyway; say so when the host lists none.
    if (addresses.empty())
        addresses.push_back("0.0.0.0");
    char line[64];
    for (const std::string& address : addresses) {
        std::snprintf(line, sizeof line, "Server bound to %s:%u.", address.c_str(), static_cast<unsigned>(port));
        LogLine(line);
    }
}

// Binds ServerPort. A default port 80 that needs rights the user lacks gives way to
// 8080, which then stands in memory as the port (the options dialog shows it and
// saves it); a port the user chose is never replaced. False after logging why.
bool BindServerPort(int listening, std::uint16_t port)
{
    net::BindResult result = net::BindAnyAddress(listening, port);
    if (result == net::BindResult::NeedsPrivilege && port == DefaultServerPort && !IsServerPortChosen()) {
        LogLine("Port 80 needs administrator rights; using port 8080 instead.");
        ReplaceServerPort(FallbackServerPort);
        result = net::BindAnyAddress(listening, FallbackServerPort);
    }
    if (result == net::BindResult::Bound)
        return true;
    LogLine("ERROR: bind() returned SOCKET_ERROR.");
    LogLine(result == net::BindResult::NeedsPrivilege ? "This port needs administrator rights; choose one from 1024 up."
                                                      : "Another server may be running on this port.");
    return false;
}

// Returns the listening socket, or NoSocket after logging why there is none.
int SetUpListeningSocket(std::uint16_t port)
{
    int listening = net::CreateTcpSocket();
    if (listening == net::NoSocket) {
        LogLine("ERROR: socket() returned INVALID_SOCKET.");
        return net::NoSocket;
    }
    if (!BindServerPort(listening, port)) {
        net::CloseSocket(listening);
        return net::NoSocket;
    }
    if (!net::Listen(listening)) {
        LogLine("ERROR: listen() returned SOCKET_ERROR.");
        net::CloseSocket(listening);
        return net::NoSocket;
    }
    return listening;
}

// Adds the connection to the batch when its address has a place left in its share;
// otherwise refuses it at once.
void AddToBatch(const net::AcceptResult& accepted, AcceptedConnection* batch, std::size_t& count)
{
    if (!TakeAddressPlace(accepted.AddressNumber)) {
        RefuseConnection(accepted);
        return;
    }
    batch[count].Socket = accepted.Socket;
    std::memcpy(batch[count].Address, accepted.Address, sizeof batch[count].Address);
    batch[count].AddressNumber = accepted.AddressNumber;
    ++count;
}

// Takes, without waiting, the connections that are already queued behind the first,
// so that a burst is listed in one step on the UI thread. False when the socket
// library has ended.
bool TakeQueuedConnections(int listening, AcceptedConnection* batch, std::size_t& count)
{
    while (count < AdmissionBatchLimit && net::WaitReadable(listening, 0)) {
        net::AcceptResult accepted = net::Accept(listening);
        if (accepted.Status == net::AcceptStatus::Ended)
            return false;
        if (accepted.Status != net::AcceptStatus::Accepted)
            break;
        AddToBatch(accepted, batch, count);
    }
    return true;
}

// Accepts until the socket library ends. Passing failures (a client that reset
// before it was accepted, descriptors running out) never end the listener: one
// impatient client or a burst at the descriptor limit must not stop the server.
void AcceptConnections(int listening)
{
    AcceptedConnection batch[AdmissionBatchLimit];
    for (;;) {
        net::AcceptResult accepted = net::Accept(listening);
        switch (accepted.Status) {
        case net::AcceptStatus::Accepted: {
            std::size_t count = 0;
            AddToBatch(accepted, batch, count);
            bool goesOn = TakeQueuedConnections(listening, batch, count);
            if (count > 0)
                AdmitConnections(batch, count);
            if (!goesOn)
                return;
            break;
        }
        case net::AcceptStatus::Ended:
            return;
        case net::AcceptStatus::OutOfResources:
            std::this_thread::sleep_for(ResourceShortagePause);
            break;
        case net::AcceptStatus::Passing:
            break;
        }
    }
}

}

int ListenerThread(void*)
{
    std::uint16_t port = ReadServerSettings().ServerPort;
    int listening = SetUpListeningSocket(port);
    // The port really bound: the same as ServerPort unless that is 0, when the
    // system chose one and the log should name it.
    if (listening != net::NoSocket)
        LogBoundAddresses(net::LocalPort(listening));
    LogIfRootIsMissing(ReadServerSettings().LocalRoot);
    if (listening != net::NoSocket)
        AcceptConnections(listening);
    return 0;
}
