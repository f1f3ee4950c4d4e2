// The share panel's texts: the address in its three states (on a network, only on
// this computer, not listening), with the private link's key while it is on, the
// published name, the folder's state and, while receiving is on, the receive
// folder's.
#include "app/SharePanel.h"

#include "app/MainWindow.h"
#include "app/PrivateLinkControls.h"
#include "app/ReceiveFolderLine.h"
#include "platform/clock/Ticks.h"
#include "platform/names/PublishedName.h"
#include "platform/net/ShareAddress.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Controls.h"
#include "platform/ui/UiThread.h"
#include "resources/ResourceIds.h"
#include "server/routing/RootFolderCheck.h"
#include "server/session/WindowNotices.h"
#include "server/text/DisplayText.h"
#include "settings/ServerSettings.h"

#include <atomic>
#include <string>

using namespace platform::ui;

namespace {

// No reported port can equal this, since NoticeListeningPort takes an unsigned 16-bit value.
constexpr int PortNotYetKnown = -1;
constexpr int NotListening = 0;

// Written by the listener thread, read by the UI thread.
std::atomic<int> ListeningPort { PortNotYetKnown };

// UI thread only.
std::uint32_t LastLookTicks;

constexpr char NetworkText[] = "Scan the code with a phone on the same network, or open:";
constexpr char ThisComputerOnlyText[] = "Only this computer can reach the server now:";
constexpr char NotListeningText[] = "The server is not listening, so no device can reach it.";

// The share's address; under a private link its path is the key's folder, so the
// text, the code, Copy Address and the .local line all carry the key.
std::string AddressUrl(const std::string& host, int port)
{
    const ServerSettingsRecord settings = ReadServerSettings();
    const std::string path = settings.PrivateLink ? std::string("/") + settings.LinkKey + "/" : "/";
    return "http://" + host + ":" + std::to_string(port) + path;
}

// Clears the address, name and code together and turns Copy Address off, so nothing of an earlier
// address stays on show. status is empty while the port is not yet known.
void ShowNoAddress(Dialog* window, const char* status)
{
    SetItemText(window, IdShareStatus, status);
    SetItemText(window, IdShareAddress, "");
    SetItemText(window, IdShareLocalName, "");
    SetItemText(window, IdShareCode, "");
    EnableItem(window, IdCopyAddress, false);
}

// port is from 1 to 65535 here: ShowSharePanel has already sorted out -1 and 0.
void ShowAddress(Dialog* window, int port)
{
    const platform::net::ShareAddress share = platform::net::CurrentShareAddress();
    const bool network = share.Reach == platform::net::ShareReach::Network;
    const std::string address = AddressUrl(share.Address, port);
    SetItemText(window, IdShareStatus, network ? NetworkText : ThisComputerOnlyText);
    SetItemText(window, IdShareAddress, address.c_str());
    // The code keeps the number: not every phone resolves .local names.
    SetItemText(window, IdShareCode, address.c_str());
    EnableItem(window, IdCopyAddress, true);
    // The name reaches no other device while the computer is on no network.
    const std::string name = network ? platform::names::PublishedHostName() : std::string();
    // The joined string is a temporary that lives until SetItemText returns, so its pointer holds
    // for the call. An empty published name blanks the line too.
    SetItemText(
        window, IdShareLocalName, name.empty() ? "" : ("or " + AddressUrl(DisplayText(name.c_str()), port)).c_str());
}

const char* FolderStateText(RootFolderState state)
{
    switch (state) {
    case RootFolderState::Shareable:
        return "Ready: its files are shared.";
    case RootFolderState::Missing:
        return "Missing: create this folder.";
    case RootFolderState::NotAFolder:
        return "Not a folder: choose another.";
    case RootFolderState::CannotOpen:
        return "No access: check permissions.";
    case RootFolderState::NotSet:
        break;
    }
    return "None set: choose one.";
}

void ShowFolder(Dialog* window)
{
    const ServerSettingsRecord settings = ReadServerSettings();
    SetItemText(window, IdSharedFolder, DisplayText(settings.LocalRoot).c_str());
    // Tests the root as it is set; the DisplayText form above is for reading and may differ from
    // the real path.
    SetItemText(window, IdSharedFolderState, FolderStateText(CheckRootFolder(settings.LocalRoot)));
}

}

void NoticeListeningPort(std::uint16_t port)
{
    // Stored before the step is posted, so the posted ShowSharePanel reads this port.
    ListeningPort.store(port, std::memory_order_release);
    // The code shows as soon as the server listens, not at the next look.
    if (MainWindowHandle.load(std::memory_order_acquire))
        PostStep(ShowSharePanel);
}

void StartSharePanel()
{
    ListeningPort.store(PortNotYetKnown, std::memory_order_release);
    if (Dialog* window = MainWindowHandle.load(std::memory_order_relaxed))
        ShowPrivateLinkControls(window);
    ShowSharePanel();
}

void ShowSharePanel()
{
    Dialog* window = MainWindowHandle.load(std::memory_order_relaxed);
    if (!window)
        return;
    LastLookTicks = platform::clock::GetTickCount();
    const int port = ListeningPort.load(std::memory_order_acquire);
    if (port == PortNotYetKnown)
        ShowNoAddress(window, "");
    else if (port == NotListening)
        ShowNoAddress(window, NotListeningText);
    else
        ShowAddress(window, port);
    ShowFolder(window);
    ShowReceiveFolder(window);
}

void LookAgainWhenDue()
{
    // Timer steps come about every 500 ms, so a step 1990 ms after the last look waits for the
    // next one, at about 2490 ms.
    if (platform::clock::GetTickCount() - LastLookTicks >= ShareLookPeriod)
        ShowSharePanel();
}

void CopyShareAddress()
{
    Dialog* window = MainWindowHandle.load(std::memory_order_relaxed);
    if (!window)
        return;
    char address[64];
    // Copies the text on show without a new look at the network; a blank address leaves the
    // clipboard as it was.
    if (GetItemText(window, IdShareAddress, address, sizeof address) > 0)
        CopyToClipboard(address);
}
