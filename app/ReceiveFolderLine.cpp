// ShowReceiveFolder: the folder's sentence, shortened in the middle where it is too
// long, and its state, from one look at the file system that creates nothing.
#include "app/ReceiveFolderLine.h"

#include "platform/files/Files.h"
#include "platform/files/UserFolders.h"
#include "platform/ui/Controls.h"
#include "resources/ResourceIds.h"
#include "server/text/DisplayText.h"
#include "settings/ServerSettings.h"

#include <string>

using namespace platform::ui;

namespace {

// What a received file would meet in the folder at path (absolute, or empty).
const char* ReceiveFolderStateText(const char* path)
{
    if (!*path)
        return "None set: choose one.";
    switch (platform::files::GetAttributes(path)) {
    case platform::files::Attributes::Folder:
        return platform::files::CanAddToFolder(path) ? "Ready: files can be received."
                                                     : "Cannot be written: check permissions.";
    case platform::files::Attributes::File:
        return "Not a folder: choose another.";
    case platform::files::Attributes::Barred:
        return "No access: check permissions.";
    case platform::files::Attributes::Missing:
        break;
    }
    return "Missing: create this folder.";
}

}

void ShowReceiveFolder(Dialog* window)
{
    const ServerSettingsRecord settings = ReadServerSettings();
    if (!settings.EnableReceive) {
        SetItemText(window, IdReceiveFolderLine, "");
        SetItemText(window, IdReceiveFolderState, "");
        return;
    }
    // The path may hold any byte; it is shown safe, as the shared folder's is.
    const std::string line = "Files sent from other devices go to " + DisplayText(settings.ReceiveFolder) + ".";
    SetItemText(window, IdReceiveFolderLine, line.c_str());
    SetItemText(window, IdReceiveFolderState, ReceiveFolderStateText(settings.ReceiveFolder));
}
