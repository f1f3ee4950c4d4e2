// The share group's private link as a user drives it: ticking the box makes a key
// that the address, its QR code (read back from a screenshot by zbarimg) and the
// server all go by, "New Link" ends the old link at the next request, clearing the
// box opens the share again, and the key survives a restart.
#include "platform/ui/Controls.h"
#include "resources/ResourceIds.h"
#include "settings/LinkKey.h"
#include "settings/LoadSettings.h"
#include "settings/ServerSettings.h"
#include "tests/support/CommandOutput.h"
#include "tests/support/LoopbackClient.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TempFolder.h"
#include "tests/support/system/RunningServer.h"
#include "tests/support/ui/EventPump.h"
#include "tests/support/ui/Screenshot.h"
#include "tests/support/ui/UserInput.h"
#include "tests/support/ui/WindowQueries.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>

using httpd::test::RunningServer;
using httpd::test::StatusLineOf;
namespace gui = httpd::test::gui;

namespace {

// The address's key: the last path segment of "http://host:port/KEY/", or empty
// when the address has no such path.
std::string KeyOf(const std::string& address)
{
    std::smatch match;
    static const std::regex form("^http://[^/]+/([23456789abcdefghijkmnpqrstuvwxyz]{10})/$");
    return std::regex_match(address, match, form) ? match[1].str() : std::string();
}

// What zbarimg reads in a screenshot of the window's code, without its line end.
std::string DecodedCode(RunningServer& server, const std::string& name)
{
    const std::string path = httpd::test::ScreenshotPath(name);
    if (!gui::SaveControlScreenshot(server.Window(), IdShareCode, path))
        return "(no screenshot)";
    std::string text = httpd::test::CommandOutput("zbarimg -q --raw '" + path + "' 2>/dev/null");
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

class PrivateLinkPanel : public testing::Test {
protected:
    void SetUp() override { folder.WriteFile("a.txt", "AAA"); }

    // The address once the server listens.
    std::string ShownAddress(RunningServer& server)
    {
        EXPECT_TRUE(gui::PumpUntil(
            [&] { return gui::IsControlEnabled(server.Window(), IdCopyAddress); }, std::chrono::seconds(5)));
        return gui::ControlText(server.Window(), IdShareAddress);
    }

    httpd::test::TempFolder folder { "link-panel" };
};

}

TEST_F(PrivateLinkPanel, TickingTheBoxPutsANewKeyInTheAddressTheCodeAndTheServer)
{
    RunningServer server(httpd::test::TestSettings(folder.Path()));
    const std::string open = ShownAddress(server);
    EXPECT_FALSE(gui::IsControlEnabled(server.Window(), IdNewLink));
    EXPECT_EQ(StatusLineOf(server.Get("/a.txt")), "HTTP/1.1 200 OK");

    gui::ClickControl(server.Window(), IdPrivateLink);
    EXPECT_TRUE(platform::ui::IsChecked(server.Window(), IdPrivateLink));
    EXPECT_TRUE(gui::IsControlEnabled(server.Window(), IdNewLink));
    const std::string address = gui::ControlText(server.Window(), IdShareAddress);
    const std::string key = KeyOf(address);
    ASSERT_FALSE(key.empty()) << address;
    EXPECT_EQ(address, open + key + "/");
    EXPECT_EQ(gui::ControlText(server.Window(), IdShareCode), address);
    EXPECT_EQ(DecodedCode(server, "private-link-code"), address) << "zbarimg (zbar-tools) reads the code";
    EXPECT_STREQ(ReadServerSettings().LinkKey, key.c_str());

    EXPECT_EQ(StatusLineOf(server.Get("/a.txt")), "HTTP/1.1 404 Not Found");
    EXPECT_EQ(StatusLineOf(server.Get("/" + key + "/a.txt")), "HTTP/1.1 200 OK");
    gui::SaveScreenshot(server.Window(), httpd::test::ScreenshotPath("main-window-private-link"));

    // Cleared, the share is open again; ticked again, the same link works again.
    gui::ClickControl(server.Window(), IdPrivateLink);
    EXPECT_EQ(gui::ControlText(server.Window(), IdShareAddress), open);
    EXPECT_FALSE(gui::IsControlEnabled(server.Window(), IdNewLink));
    EXPECT_EQ(StatusLineOf(server.Get("/a.txt")), "HTTP/1.1 200 OK");
    gui::ClickControl(server.Window(), IdPrivateLink);
    EXPECT_EQ(gui::ControlText(server.Window(), IdShareAddress), address);
}

TEST_F(PrivateLinkPanel, NewLinkEndsTheOldLinkAtTheNextRequestAndTheKeySurvivesARestart)
{
    std::string newAddress;
    std::string newKey;
    {
        RunningServer server(httpd::test::TestSettings(folder.Path()));
        (void)ShownAddress(server);
        gui::ClickControl(server.Window(), IdPrivateLink);
        const std::string oldKey = KeyOf(gui::ControlText(server.Window(), IdShareAddress));
        ASSERT_FALSE(oldKey.empty());
        ASSERT_EQ(StatusLineOf(server.Get("/" + oldKey + "/a.txt")), "HTTP/1.1 200 OK");

        gui::ClickControl(server.Window(), IdNewLink);
        newAddress = gui::ControlText(server.Window(), IdShareAddress);
        newKey = KeyOf(newAddress);
        ASSERT_FALSE(newKey.empty()) << newAddress;
        EXPECT_NE(newKey, oldKey);
        EXPECT_EQ(StatusLineOf(server.Get("/" + oldKey + "/a.txt")), "HTTP/1.1 404 Not Found");
        EXPECT_EQ(StatusLineOf(server.Get("/" + newKey + "/a.txt")), "HTTP/1.1 200 OK");
        EXPECT_EQ(DecodedCode(server, "private-link-new-code"), newAddress) << "zbarimg (zbar-tools) reads the code";
        const char* platformName = std::getenv("HTTPD_TEST_PLATFORM");
        if (platformName && std::string(platformName) == "xcb") {
            gui::ClickControl(server.Window(), IdCopyAddress);
            EXPECT_EQ(server.WhilePumping([] { return httpd::test::CommandOutput("xclip -o -selection clipboard"); }),
                newAddress);
        }
    }
    // A restart reads the store: the box is ticked and the same link works.
    LoadSettings();
    const ServerSettingsRecord loaded = ReadServerSettings();
    EXPECT_EQ(loaded.PrivateLink, 1);
    EXPECT_EQ(std::string(loaded.LinkKey), newKey);
    ServerSettingsRecord settings = httpd::test::TestSettings(folder.Path());
    settings.PrivateLink = loaded.PrivateLink;
    std::strcpy(settings.LinkKey, loaded.LinkKey);
    RunningServer again(settings);
    EXPECT_EQ(KeyOf(ShownAddress(again)), newKey);
    EXPECT_TRUE(platform::ui::IsChecked(again.Window(), IdPrivateLink));
    EXPECT_EQ(StatusLineOf(again.Get("/" + newKey + "/a.txt")), "HTTP/1.1 200 OK");
}
