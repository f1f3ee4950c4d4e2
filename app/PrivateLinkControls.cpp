// The private link's check box and button, and what the user is told when a
// change could not be made or kept.
#include "app/PrivateLinkControls.h"

#include "app/SharePanel.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MessageBox.h"
#include "resources/ResourceIds.h"
#include "settings/LinkKey.h"
#include "settings/ServerSettings.h"

using namespace platform::ui;

namespace {

void TellOutcome(Dialog* window, LinkChange change)
{
    if (change == LinkChange::Done)
        return;
    const char* text = change == LinkChange::NoKey
        ? "No new link could be made: the system's random source failed. Nothing was changed."
        : "The link could not be saved. It applies until Lintrawen HTTPd is shut down.";
    (void)ShowMessageBox(window, text, "Only Devices with This Link", MessageIcon::Error, MessageButtons::Ok);
}

}

void ShowPrivateLinkControls(Dialog* window)
{
    const bool on = ReadServerSettings().PrivateLink != 0;
    SetChecked(window, IdPrivateLink, on);
    EnableItem(window, IdNewLink, on);
}

void PrivateLinkClicked(Dialog* window)
{
    const LinkChange change = SetPrivateLink(IsChecked(window, IdPrivateLink));
    // The box shows what is in force, also when nothing could change.
    ShowPrivateLinkControls(window);
    ShowSharePanel();
    TellOutcome(window, change);
}

void NewLinkClicked(Dialog* window)
{
    const LinkChange change = RenewLinkKey();
    ShowSharePanel();
    TellOutcome(window, change);
}
