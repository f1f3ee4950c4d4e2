// Control calls on list boxes, over the layer's own entries (see ListBox). The
// layer's own changes never reach the procedure as a selection change, and removing
// the selected entry leaves no selection.
#include "platform/ui/Controls.h"

#include "platform/ui/detail/ControlLookup.h"
#include "platform/ui/detail/ListBox.h"
#include "platform/ui/detail/UiCall.h"

namespace platform::ui {

using detail::ChangeableControl;
using detail::ListBox;
using detail::OnUi;
using detail::ReadableControl;

// A null text is added as an empty entry. When the lookup yields no list, nothing is added and the
// result is -1.
int ListAddString(Dialog* dialog, int id, const char* text)
{
    // The lambda copies the pointer, not the characters, so the caller's buffer must stay valid
    // until this call returns.
    return OnUi([=] {
        auto* list = ChangeableControl<ListBox>(dialog, id);
        return list ? list->Add(QString::fromUtf8(text ? text : "")) : -1;
    });
}

// The result of SetData is dropped, so the caller is not told whether the data was stored.
void ListSetItemData(Dialog* dialog, int id, int index, void* data)
{
    OnUi([=] {
        if (auto* list = ChangeableControl<ListBox>(dialog, id))
            (void)list->SetData(index, data);
    });
}

// A null result does not tell a missing list from an entry without data.
void* ListGetItemData(Dialog* dialog, int id, int index)
{
    return OnUi([=]() -> void* {
        auto* list = ReadableControl<ListBox>(dialog, id);
        return list ? list->Data(index) : nullptr;
    });
}

void ListDeleteString(Dialog* dialog, int id, int index)
{
    OnUi([=] {
        if (auto* list = ChangeableControl<ListBox>(dialog, id))
            (void)list->Remove(index);
    });
}

// A list that the lookup does not find counts as 0, so a loop over its entries simply does not
// run.
int ListGetCount(Dialog* dialog, int id)
{
    return OnUi([=] {
        auto* list = ReadableControl<ListBox>(dialog, id);
        return list ? list->Count() : 0;
    });
}

int ListGetSelection(Dialog* dialog, int id)
{
    return OnUi([=] {
        auto* list = ReadableControl<ListBox>(dialog, id);
        return list ? list->Selection() : -1;
    });
}

// The index is passed on as given, with no range check here; without a list the call has no
// effect.
void ListSetCurrent(Dialog* dialog, int id, int index)
{
    OnUi([=] {
        if (auto* list = ChangeableControl<ListBox>(dialog, id))
            list->SetCurrent(index);
    });
}

}
