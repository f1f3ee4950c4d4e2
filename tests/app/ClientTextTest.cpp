// What a person sees of a client's bytes: the same safe text on standard output, in
// the window's log and in the selected client's request line, whatever the client
// sent; the file that the bytes name is still the one served.
#include "app/StatusPanel.h"
#include "platform/ui/Controls.h"
#include "resources/ResourceIds.h"
#include "tests/support/CapturedStandardOutput.h"
#include "tests/support/LoopbackClient.h"
#include "tests/support/TempFolder.h"
#include "tests/support/system/RunningServer.h"
#include "tests/support/ui/EventPump.h"
#include "tests/support/ui/UserInput.h"
#include "tests/support/ui/WindowQueries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

using httpd::test::CapturedStandardOutput;
using httpd::test::RunningServer;
namespace gui = httpd::test::gui;
namespace ui = platform::ui;

namespace {

struct ClientTextCase {
    const char* Name;
    std::string RequestLine; // Without its line end.
    std::string LogLine; // Exactly, on standard output and in the window.
    std::string PanelLine;
};

const ClientTextCase Cases[] = {
    { "escape and bell", "GET /a\x1b]0;pwned\x07\x1b[2J.txt HTTP/1.1",
        "[/a%1B]0;pwned%07%1B[2J.txt -> 127.0.0.1]  HTTP/1.1 404 Not Found",
        "GET /a%1B]0;pwned%07%1B[2J.txt HTTP/1.1" },
    { "tab", "GET /tab\there.txt HTTP/1.1", "[/tab%09here.txt -> 127.0.0.1]  HTTP/1.1 404 Not Found",
        "GET /tab%09here.txt HTTP/1.1" },
    { "CR inside the line ends its text", "GET /cr.txt\rjunk HTTP/1.1",
        "[/cr.txt -> 127.0.0.1]  HTTP/1.1 404 Not Found", "GET /cr.txt" },
    { "delete", "GET /del\x7f.txt HTTP/1.1", "[/del%7F.txt -> 127.0.0.1]  HTTP/1.1 404 Not Found",
        "GET /del%7F.txt HTTP/1.1" },
    { "C1 byte, no UTF-8",
        "GET /c1\x9b"
        "31m.txt HTTP/1.1",
        "[/c1%9B31m.txt -> 127.0.0.1]  HTTP/1.1 404 Not Found", "GET /c1%9B31m.txt HTTP/1.1" },
    { "valid UTF-8 name", "GET /r\xC3\xA9sum\xC3\xA9.txt HTTP/1.1",
        "[/r\xC3\xA9sum\xC3\xA9.txt -> 127.0.0.1]  HTTP/1.1 200 OK", "GET /r\xC3\xA9sum\xC3\xA9.txt HTTP/1.1" },
    { "NUL after decoding", "GET /a%00.txt HTTP/1.1", "[/a%00.txt -> 127.0.0.1]  HTTP/1.1 400 Bad Request",
        "GET /a%00.txt HTTP/1.1" },
};

bool Contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}

TEST(ClientText, LogLinesAreTheSameSafeTextOnStandardOutputAndInTheWindow)
{
    httpd::test::TempFolder root("client-text");
    root.WriteFile("r\xC3\xA9sum\xC3\xA9.txt", "found");
    CapturedStandardOutput output;
    RunningServer server(httpd::test::TestSettings(root.Path()));
    for (const ClientTextCase& entry : Cases) {
        SCOPED_TRACE(entry.Name);
        server.Fetch(entry.RequestLine + "\r\n\r\n");
        EXPECT_TRUE(server.WaitForLogLine(entry.LogLine));
        EXPECT_TRUE(Contains(server.LogLines(), entry.LogLine));
    }
    output.Restore();
    const std::vector<std::string> mirrored = output.Lines();
    for (const ClientTextCase& entry : Cases) {
        SCOPED_TRACE(entry.Name);
        EXPECT_TRUE(Contains(mirrored, entry.LogLine));
    }
    for (const std::string& line : mirrored) {
        for (unsigned char byte : line)
            EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << line;
    }
}

TEST(ClientText, PanelShowsTheRequestLineSafe)
{
    httpd::test::TempFolder root("client-panel");
    RunningServer server(httpd::test::TestSettings(root.Path()));
    for (const ClientTextCase& entry : Cases) {
        SCOPED_TRACE(entry.Name);
        // The head is not ended, so the client stays listed while the panel shows it.
        const int client = httpd::test::ConnectLoopback(server.Port());
        ASSERT_GE(client, 0);
        httpd::test::SendText(client, entry.RequestLine + "\r\n");
        ui::Dialog* window = server.Window();
        // Selected as the user would, once listed, and shown once the line has come.
        const bool shown = gui::PumpUntil(
            [&] {
                const int entries = ui::ListGetCount(window, IdClientList);
                if (entries == 0)
                    return false;
                if (ui::ListGetSelection(window, IdClientList) != entries - 1)
                    gui::SelectListEntry(window, IdClientList, entries - 1);
                ShowSelectedClient();
                return gui::ControlText(window, IdRequestLine) == entry.PanelLine;
            },
            std::chrono::seconds(5));
        EXPECT_TRUE(shown) << gui::ControlText(server.Window(), IdRequestLine);
        close(client);
        EXPECT_TRUE(server.WaitUntilNoClients());
    }
}
