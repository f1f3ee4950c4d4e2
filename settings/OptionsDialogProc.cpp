// OptionsDialogProc: shows the settings in memory; each Browse... chooses its folder
// (the root, the receive folder) with the desktop's folder chooser; OK puts the entered values into memory at once and
// into the store.
#include "settings/OptionsDialogProc.h"

#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/FolderChooser.h"
#include "platform/ui/MessageBox.h"
#include "resources/ResourceIds.h"
#include "settings/ServerSettings.h"
#include "settings/SettingsStore.h"

#include <cstring>
#include <string>

using namespace platform::ui;

namespace {

constexpr int ResultOk = 1;
constexpr int ResultCancel = 2;
constexpr unsigned HighestPort = 65535;

void OpenOptions(Dialog* dialog)
{
    LimitText(dialog, IdLocalRoot, SettingsPathCapacity - 1);
    LimitText(dialog, IdServerPort, 5);
    LimitText(dialog, IdSocketTimeout, 3);
    LimitText(dialog, IdDefaultFile, DefaultFileCapacity - 1);
    LimitText(dialog, IdError404Document, SettingsPathCapacity - 1);
    LimitText(dialog, IdReceiveFolder, SettingsPathCapacity - 1);

    ServerSettingsRecord settings = ReadServerSettings();
    SetItemText(dialog, IdLocalRoot, settings.LocalRoot);
    SetItemUnsigned(dialog, IdServerPort, settings.ServerPort);
    SetItemUnsigned(dialog, IdSocketTimeout, settings.SocketTimeout);
    SetItemText(dialog, IdDefaultFile, settings.DefaultFile);
    SetItemText(dialog, IdError404Document, settings.Error404Document);
    SetChecked(dialog, IdEnableDirList, settings.EnableDirList != 0);
    SetChecked(dialog, IdEnableReceive, settings.EnableReceive != 0);
    SetItemText(dialog, IdReceiveFolder, settings.ReceiveFolder);
}

// The chooser opens at the folder in the box, made absolute as the settings make
// it; a chosen folder's absolute path replaces the box's text, Cancel changes
// nothing.
void BrowseForFolder(Dialog* dialog, int box, const char* caption)
{
    char entered[SettingsPathCapacity];
    GetItemText(dialog, box, entered, sizeof entered);
    MakeSettingPathAbsolute(entered);
    const std::string chosen = ChooseFolder(dialog, caption, entered);
    if (chosen.empty())
        return;
    // The box would cut a longer path to a folder that is not the one chosen.
    if (chosen.size() >= SettingsPathCapacity) {
        (void)ShowMessageBox(dialog,
            "The path of this folder is longer than 259 bytes (letters outside English take two or more each). "
            "Choose a folder with a shorter path.",
            "Configure Options", MessageIcon::Information, MessageButtons::Ok);
        return;
    }
    SetItemText(dialog, box, chosen.c_str());
}

// One trailing separator goes from a folder's path, except from the root of the
// file system, which would otherwise become the empty text.
void RemoveTrailingSeparator(char* folder)
{
    std::size_t length = std::strlen(folder);
    if (length > 1 && folder[length - 1] == '/')
        folder[length - 1] = '\0';
}

ServerSettingsRecord TakeEnteredValues(Dialog* dialog, unsigned port)
{
    // Settings that the dialog does not show, such as the private link, keep their
    // values.
    ServerSettingsRecord entered = ReadServerSettings();
    GetItemText(dialog, IdLocalRoot, entered.LocalRoot, sizeof entered.LocalRoot);
    RemoveTrailingSeparator(entered.LocalRoot);
    entered.ServerPort = static_cast<std::uint16_t>(port);
    entered.SocketTimeout = static_cast<std::uint16_t>(GetItemUnsigned(dialog, IdSocketTimeout));
    GetItemText(dialog, IdDefaultFile, entered.DefaultFile, sizeof entered.DefaultFile);
    GetItemText(dialog, IdError404Document, entered.Error404Document, sizeof entered.Error404Document);
    entered.EnableDirList = IsChecked(dialog, IdEnableDirList) ? 1 : 0;
    entered.EnableReceive = IsChecked(dialog, IdEnableReceive) ? 1 : 0;
    GetItemText(dialog, IdReceiveFolder, entered.ReceiveFolder, sizeof entered.ReceiveFolder);
    RemoveTrailingSeparator(entered.ReceiveFolder);
    return entered;
}

void AcceptOptions(Dialog* dialog)
{
    unsigned port = GetItemUnsigned(dialog, IdServerPort);
    if (port == 0 || port > HighestPort) {
        // Nothing has changed yet; the dialog stays open for a valid port.
        (void)ShowMessageBox(dialog, "Please enter a port from 1 to 65535.", "Configure Options",
            MessageIcon::Information, MessageButtons::Ok);
        return;
    }
    if (port != ReadServerSettings().ServerPort)
        (void)ShowMessageBox(dialog,
            "Your change to the server port will take effect the next time you start Lintrawen HTTPd.", "Notice",
            MessageIcon::Information, MessageButtons::Ok);

    ServerSettingsRecord entered = TakeEnteredValues(dialog, port);
    ServerSettingsRecord inMemory = entered;
    MakeSettingPathAbsolute(inMemory.LocalRoot);
    MakeSettingPathAbsolute(inMemory.Error404Document);
    MakeSettingPathAbsolute(inMemory.ReceiveFolder);
    ReplaceServerSettings(inMemory);
    // From now on the port is the user's own, the fallback's too once saved.
    SetServerPortChosen(true);

    // The store keeps the paths as entered, relative ones included.
    if (!StoreSettings(entered))
        (void)ShowMessageBox(dialog, "Your settings could not be saved. They apply until Lintrawen HTTPd is shut down.",
            "Configure Options", MessageIcon::Error, MessageButtons::Ok);
    EndDialog(dialog, ResultOk);
}

}

bool OptionsDialogProc(Dialog* dialog, const Message& message)
{
    switch (message.Kind) {
    case MessageKind::Init:
        OpenOptions(dialog);
        return true;
    case MessageKind::Close:
        EndDialog(dialog, ResultCancel);
        return true;
    case MessageKind::Command:
        if (message.Notification != NotifyClicked)
            return false;
        if (message.ControlId == IdOptionsOk) {
            AcceptOptions(dialog);
            return true;
        }
        if (message.ControlId == IdOptionsCancel) {
            EndDialog(dialog, ResultCancel);
            return true;
        }
        if (message.ControlId == IdBrowseLocalRoot) {
            BrowseForFolder(dialog, IdLocalRoot, "Choose the Local Root Folder");
            return true;
        }
        if (message.ControlId == IdBrowseReceiveFolder) {
            BrowseForFolder(dialog, IdReceiveFolder, "Choose the Folder for Received Files");
            return true;
        }
        // Enter (1), Escape (2) and the check box's own clicks fall here.
        return false;
    default:
        return false;
    }
}
