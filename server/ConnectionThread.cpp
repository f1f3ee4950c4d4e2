// ConnectionThread: stamps the record and ends the connection.
#include "server/ConnectionThread.h"

#include "platform/clock/Ticks.h"
#include "server/ConnectionRecord.h"

int ConnectionThread(void* argument)
{
    auto* record = static_cast<ConnectionRecord*>(argument);
    record->ConnectTicks.store(platform::clock::GetTickCount(), std::memory_order_relaxed);
    CloseConnection(record);
    return 0;
}
