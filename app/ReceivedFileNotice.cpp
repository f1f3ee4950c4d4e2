// NoticeFileReceived: the desktop's notice of a file that a device sent, handed to
// the UI thread, where the notification service is told without waiting for it.
#include "app/MainWindow.h"
#include "platform/notify/DesktopNotice.h"
#include "platform/ui/UiThread.h"
#include "server/session/WindowNotices.h"
#include "server/text/DisplayText.h"
#include "settings/ServerSettings.h"

#include <string>

namespace {

// UI thread: the window may have ended since the notice was queued.
void ShowReceivedNotice(const std::string& summary, const std::string& folder)
{
    if (!MainWindowHandle.load(std::memory_order_acquire))
        return;
    platform::notify::ShowFolderNotice(platform::notify::FolderNotice {
        "Lintrawen HTTPd", "lintrawen-httpd", DesktopEntryName, summary.c_str(), "Open Folder", folder.c_str() });
}

}

void NoticeFileReceived(const char* storedName, std::uint64_t bytes, const char* clientAddress)
{
    // The log line carries the size; the notice stays one short line.
    (void)bytes;
    if (!MainWindowHandle.load(std::memory_order_acquire))
        return;
    // A name is a client's bytes: shown safe, as the log shows it.
    std::string summary = "Received " + DisplayText(storedName) + " from " + DisplayText(clientAddress);
    std::string folder = ReadServerSettings().ReceiveFolder;
    platform::ui::PostStep(
        [summary = std::move(summary), folder = std::move(folder)] { ShowReceivedNotice(summary, folder); });
}
