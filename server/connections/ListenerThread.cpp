// ListenerThread: set-up of the listening socket, then the accept loop.
#include "server/connections/ListenerThread.h"

#include "platform/files/ReceivedFiles.h"
#include "platform/net/Sockets.h"
#include "server/connections/AcceptConnections.h"
#include "server/routing/RootFolderCheck.h"
#include "server/session/StallWatch.h"
#include "server/session/WindowNotices.h"
#include "settings/ServerSettings.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace net = platform::net;

namespace {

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

}

int ListenerThread(void*)
{
    // Before any connection: what a crash left half-received is no file of the user's.
    (void)platform::files::RemoveLeftTemporaryFiles(ReadServerSettings().ReceiveFolder);
    std::uint16_t port = ReadServerSettings().ServerPort;
    int listening = SetUpListeningSocket(port);
    // The port really bound: the same as ServerPort unless that is 0, when the
    // system chose one and the log should name it.
    const std::uint16_t bound = listening == net::NoSocket ? 0 : net::LocalPort(listening);
    if (listening != net::NoSocket)
        LogBoundAddresses(bound);
    NoticeListeningPort(bound);
    LogIfRootIsMissing(ReadServerSettings().LocalRoot);
    if (listening == net::NoSocket)
        return 0;
    // Threads that have had no client for this long end, while another waits.
    net::SetAcceptTimeout(listening, AcceptTimeout);
    // Every connection inherits it: a send that waits for room comes back this often
    // to look at whether its client still takes anything.
    net::SetSendTimeout(listening, ProgressLookInterval);
    // This thread is the first to accept; it starts the others as they are needed.
    return AcceptConnections(reinterpret_cast<void*>(static_cast<std::intptr_t>(listening)));
}
