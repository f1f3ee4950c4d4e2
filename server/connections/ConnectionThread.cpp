// ConnectionThread: the intake of the request head, then its reply.
#include "server/connections/ConnectionThread.h"

#include "platform/clock/Ticks.h"
#include "server/connections/AcceptConnections.h"
#include "server/intake/Request.h"
#include "server/intake/RequestIntake.h"
#include "server/replies/SendIntakeFault.h"
#include "server/routing/ServeRequest.h"
#include "server/session/ConnectionRecord.h"

int ConnectionThread(void* argument)
{
    auto* record = static_cast<ConnectionRecord*>(argument);
    Request request;
    StartRequest(request);
    record->ConnectTicks.store(platform::clock::GetTickCount(), std::memory_order_relaxed);
    // Both end with the connection closed, the last access to the record.
    const HeadOutcome outcome = TakeRequest(record, request, HeadReading::WholeWhenArrived, AcceptTimeout);
    if (outcome == HeadOutcome::Taken)
        ServeRequest(record, request);
    else
        SendIntakeFault(record, request, outcome);
    return 0;
}
