// Dialog handles: creation, destruction and the set of live dialogs.
//
// DESIGN: handles are used by other threads long after a dialog ended, so no call
// trusts one. Only the UI thread touches the live set and the records; every call
// checks its handle there (through OnUi) before it reaches a window. Records are
// never freed, so a stale handle stays a harmless, dead address.
#include "platform/ui/detail/DialogLife.h"

#include "platform/ui/UiThread.h"
#include "platform/ui/detail/DialogWindow.h"
#include "platform/ui/detail/Rendezvous.h"

#include <QApplication>

#include <deque>
#include <unordered_set>

namespace platform::ui::detail {

namespace {

std::deque<Dialog>& Records()
{
    static std::deque<Dialog> records;
    return records;
}

std::unordered_set<Dialog*>& Live()
{
    static std::unordered_set<Dialog*> live;
    return live;
}

}

Dialog* CreateDialog(const DialogTemplate& dialogTemplate, Dialog* owner, DialogProcedure procedure)
{
    if (!QApplication::instance() || !IsUiThread())
        return nullptr;
    DialogWindow* ownerWindow = nullptr;
    if (owner && !(ownerWindow = LiveWindow(owner)))
        return nullptr;
    Dialog* record = &Records().emplace_back();
    record->Procedure = procedure;
    record->Window = new DialogWindow(record, dialogTemplate, ownerWindow);
    Live().insert(record);
    if (!owner)
        OpenRendezvous(record->Window, dialogTemplate.Caption);
    const bool focusFirst = record->Window->Send(Message { MessageKind::Init });
    // A dialog that Init already ended is never shown.
    if (record->Ended || !record->Window)
        return record;
    if (focusFirst)
        record->Window->FocusFirstControl();
    record->Window->show();
    return record;
}

void DestroyDialog(Dialog* dialog)
{
    if (DialogWindow* window = LiveWindow(dialog)) {
        window->hide();
        // Its destructor takes the handle out of the live set, and those of the
        // dialogs it owns.
        delete window;
    }
}

DialogWindow* LiveWindow(Dialog* dialog)
{
    if (!dialog || !Live().count(dialog))
        return nullptr;
    return dialog->Window;
}

DialogWindow* OpenWindow(Dialog* dialog)
{
    DialogWindow* window = LiveWindow(dialog);
    return window && !dialog->Ended ? window : nullptr;
}

void ForgetDialog(Dialog* dialog)
{
    Live().erase(dialog);
    dialog->Window = nullptr;
}

}
