// ConnectionThread: the intake of the request head, then its reply.
#include "server/ConnectionThread.h"

#include "platform/clock/Ticks.h"
#include "server/ConnectionRecord.h"
#include "server/Request.h"
#include "server/RequestIntake.h"
#include "server/ServeRequest.h"

int ConnectionThread(void* argument)
{
    auto* record = static_cast<ConnectionRecord*>(argument);
    Request request;
    StartRequest(request);
    record->ConnectTicks.store(platform::clock::GetTickCount(), std::memory_order_relaxed);
    // Both end with the connection closed, the last access to the record.
    if (TakeRequest(record, request))
        ServeRequest(record, request);
    return 0;
}
