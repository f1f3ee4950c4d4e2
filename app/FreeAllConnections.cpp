#include "app/FreeAllConnections.h"

#include "app/MainWindow.h"
#include "platform/ui/Controls.h"
#include "resources/ResourceIds.h"
#include "server/ConnectionRecord.h"

using namespace platform::ui;

void FreeAllConnections()
{
    Dialog* window = MainWindowHandle.load(std::memory_order_relaxed);
    if (!window)
        return;
    for (int index = 0; index < ListGetCount(window, IdClientList); ++index) {
        auto* record = static_cast<ConnectionRecord*>(ListGetItemData(window, IdClientList, index));
        if (!record || !IsConnectionFinished(record))
            continue;
        // The entry stays until the window ends a moment later; it no longer
        // names the freed record.
        ListSetItemData(window, IdClientList, index, nullptr);
        delete record;
    }
}
