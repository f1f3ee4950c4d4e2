#include "tests/support/system/RunningServer.h"

#include "app/MainDialogProc.h"
#include "app/MainWindow.h"
#include "app/WindowNoticeQueue.h"
#include "platform/net/Sockets.h"
#include "platform/ui/Controls.h"
#include "resources/DialogTemplates.h"
#include "resources/ResourceIds.h"
#include "server/session/SessionStatistics.h"
#include "tests/support/LoopbackClient.h"
#include "tests/support/ui/EventPump.h"
#include "tests/support/ui/TestDialogs.h"
#include "tests/support/ui/WindowQueries.h"

#include <cstring>

namespace ui = platform::ui;

namespace httpd::test {

ServerSettingsRecord TestSettings(const std::string& localRoot)
{
    ServerSettingsRecord settings {};
    // The record starts zeroed and the last byte is never written, so a path that is too long is
    // cut but still terminated.
    std::strncpy(settings.LocalRoot, localRoot.c_str(), sizeof settings.LocalRoot - 1);
    // Port 0: the system picks a free one as it binds, which no other test can take
    // in between; the bound line names it.
    settings.ServerPort = 0;
    settings.SocketTimeout = 15;
    std::strcpy(settings.DefaultFile, "index.html");
    settings.EnableDirList = 1;
    return settings;
}

RunningServer::RunningServer(const ServerSettingsRecord& settings)
    : port_(settings.ServerPort)
{
    // The counters outlive a server, so each new one starts them from zero.
    SessionStatistics.ConnectionCounter = 0;
    SessionStatistics.CurrentlyConnected = 0;
    SessionStatistics.TotalDataSent = 0;
    SessionStatistics.TotalAtLastTick = 0;
    ReplaceServerSettings(settings);
    (void)platform::net::StartSocketLibrary();
    window_ = gui::CreateDialogForTest(MainDialogTemplate, nullptr, MainDialogProc);
    // The result is not looked at: after an error line or ten seconds the object exists all the
    // same, and port_ keeps the requested value, 0 for a free port.
    gui::PumpUntil(
        [this] {
            for (const std::string& line : LogLines()) {
                // rfind from position 0 tests for a prefix. For a line ending in ":8080." the text
                // after the last colon is "8080.", and stoul stops at the dot.
                if (line.rfind("Server bound to ", 0) == 0) {
                    // "Server bound to ADDRESS:PORT.": the port really bound.
                    port_ = static_cast<std::uint16_t>(std::stoul(line.substr(line.rfind(':') + 1)));
                    return true;
                }
                if (line.rfind("ERROR: ", 0) == 0)
                    return true;
            }
            return false;
        },
        std::chrono::seconds(10));
    // As at a real start, memory then holds the port the server listens on, which
    // the options dialog shows.
    if (settings.ServerPort == 0 && port_ != 0)
        ReplaceServerPort(port_);
}

RunningServer::~RunningServer()
{
    platform::net::EndSocketLibrary();
    // After a shutdown the entries stay in the ended window; nothing is reaped.
    if (!gui::HasEnded(window_))
        WaitUntilNoClients();
    // Cleared before the window is destroyed, so the global never points to a dead dialog.
    MainWindowHandle.store(nullptr);
    gui::DestroyDialogForTest(window_);
}

void RunningServer::PumpUntilReady(const std::function<bool()>& ready, std::chrono::milliseconds limit)
{
    // Keeps the event pump out of the header, where the WhilePumping template needs it.
    gui::PumpUntil(ready, limit);
}

std::string RunningServer::Fetch(const std::string& request)
{
    // Copied, so that the worker thread does not touch this object.
    std::uint16_t port = port_;
    return WhilePumping([port, request] { return Exchange(port, request); });
}

std::string RunningServer::Get(const std::string& url)
{
    return Fetch("GET " + url + " HTTP/1.1\r\nHost: localhost\r\n\r\n");
}

std::vector<std::string> RunningServer::LogLines() const
{
    std::vector<std::string> lines;
    int count = ui::ListGetCount(window_, IdServerLog);
    for (int index = 0; index < count; ++index)
        lines.push_back(gui::ListEntryText(window_, IdServerLog, index));
    return lines;
}

bool RunningServer::WaitForLogLine(const std::string& text, std::chrono::milliseconds limit)
{
    // Searches the whole log each time, so a line written before the call counts as well.
    return gui::PumpUntil(
        [&] {
            for (const std::string& line : LogLines())
                if (line.find(text) != std::string::npos)
                    return true;
            return false;
        },
        limit);
}

bool RunningServer::WaitUntilNoClients(std::chrono::milliseconds limit)
{
    // Queued notices may still list clients: the queue goes first.
    return gui::PumpUntil(
        [this] { return !WindowNoticesWaiting() && ui::ListGetCount(window_, IdClientList) == 0; }, limit);
}

}
