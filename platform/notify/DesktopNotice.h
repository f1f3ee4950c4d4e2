// Desktop notifications: a short notice shown by the desktop's notification
// service (org.freedesktop.Notifications on the session bus), with one action that
// opens a folder in the desktop's file manager.
#pragma once

namespace platform::notify {

struct FolderNotice {
    const char* Sender; // The program's name, as the desktop shows it.
    const char* Icon; // The icon's name in the desktop's icon theme.
    const char* DesktopEntry; // The program's desktop entry, without ".desktop".
    const char* Summary; // Shown as plain text, never read as markup.
    const char* ActionLabel; // The label of the action that opens Folder.
    const char* Folder; // The folder to open, in the file system's bytes.
};

// Hands the notice to the notification service and returns at once: nothing waits
// for the service's answer, and when the notice's action is invoked later, the
// folder opens with the desktop's file opener. Without a session bus or a
// notification service nothing is shown and nothing fails; a bus that has gone is
// joined again at the next notice. The texts are copied. UI thread only, with the
// UI layer's application running.
void ShowFolderNotice(const FolderNotice& notice);

}
