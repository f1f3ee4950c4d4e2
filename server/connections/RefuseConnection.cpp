/*
 * Turns away a connection that got no place in its address's share: the reply is built on the
 * stack and sent, and the socket is closed before any logging.
 */
#include "server/connections/RefuseConnection.h"

#include "platform/clock/Ticks.h"
#include "platform/net/Sockets.h"
#include "server/replies/ErrorReply.h"
#include "server/replies/StatusLineTable.h"
#include "server/session/AddressShare.h"
#include "server/session/WindowNotices.h"

#include <cstdio>

void RefuseConnection(const platform::net::AcceptResult& accepted)
{
    char reply[ErrorReplyCapacity];
    // A well-behaved client tries again after a while.
    const std::size_t length = FormatErrorReply(reply, Status::ServiceUnavailable, ReplyBody::Sent, "Retry-After: 5");
    (void)platform::net::SendWithoutWaiting(accepted.Socket, reply, length);
    // Closing a TCP socket with unread bytes can reset the connection, and the client could then
    // lose the reply.
    platform::net::DiscardArrived(accepted.Socket);
    platform::net::CloseSocket(accepted.Socket);
    if (ShouldLogRefusal(accepted.AddressNumber, platform::clock::GetTickCount())) {
        char line[96];
        std::snprintf(line, sizeof line, "Too many connections from %s; refusing more for now.", accepted.Address);
        LogLine(line);
    }
}
