// The whole server running inside a test process: the main window (created without
// its modal loop, so the test drives it), the listener on a free loopback port, and
// the UI pumped while clients talk to it.
#pragma once

#include "settings/ServerSettings.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <string>
#include <vector>

namespace platform::ui {
struct Dialog;
}

namespace httpd::test {

// Settings for a test: the root, port 0 (the system's choice, which Port() then
// tells), a 15 s time-out, index.html, no 404 document, listings on.
ServerSettingsRecord TestSettings(const std::string& localRoot);

class RunningServer {
public:
    // Puts the settings in memory, starts the socket library and opens the main
    // window, then waits until the listener has logged its bound or failure lines.
    explicit RunningServer(const ServerSettingsRecord& settings);
    // Ends the socket library, waits until every connection has finished and been
    // reaped, and closes the window.
    ~RunningServer();
    RunningServer(const RunningServer&) = delete;
    RunningServer& operator=(const RunningServer&) = delete;

    std::uint16_t Port() const { return port_; }
    platform::ui::Dialog* Window() const { return window_; }

    // Runs work on another thread while this (the UI) thread pumps events, since
    // the server's threads wait for the UI for every log line and list entry.
    template<typename Work>
    auto WhilePumping(Work work, std::chrono::milliseconds limit = std::chrono::seconds(30)) -> decltype(work())
    {
        auto result = std::async(std::launch::async, std::move(work));
        PumpUntilReady(
            [&result] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, limit);
        return result.get();
    }

    // Sends the raw request on a new connection and returns the whole reply.
    std::string Fetch(const std::string& request);
    // Fetches with a plain GET of the URL.
    std::string Get(const std::string& url);

    std::vector<std::string> LogLines() const;
    // Pumps until a log line contains text; false when none did in time.
    bool WaitForLogLine(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Pumps until every admitted connection, listed or still on its way to the
    // list, has finished and been removed.
    bool WaitUntilNoClients(std::chrono::milliseconds limit = std::chrono::seconds(20));

private:
    void PumpUntilReady(const std::function<bool()>& ready, std::chrono::milliseconds limit);

    platform::ui::Dialog* window_ = nullptr;
    std::uint16_t port_ = 0;
};

}
