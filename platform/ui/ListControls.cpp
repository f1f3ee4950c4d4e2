// Control calls on list boxes. The layer's own changes never reach the procedure as
// a selection change, and removing the selected entry leaves no selection.
#include "platform/ui/Controls.h"

#include "platform/ui/detail/ControlLookup.h"
#include "platform/ui/detail/UiCall.h"

#include <QListWidget>

namespace platform::ui {

using detail::OnUi;
using detail::QuietSelectionScope;

namespace {

constexpr int ItemDataRole = Qt::UserRole;

// The list box of a dialog that has not ended, with its window for the quiet scope.
struct ChangeableList {
    detail::DialogWindow* Window = nullptr;
    QListWidget* List = nullptr;
};

ChangeableList FindChangeableList(Dialog* dialog, int id)
{
    auto* list = detail::ChangeableControl<QListWidget>(dialog, id);
    return list ? ChangeableList { dialog->Window, list } : ChangeableList {};
}

int SelectedRow(const QListWidget* list)
{
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.first());
}

// Selects exactly row (none when it is -1), leaving the current entry alone.
void SelectOnly(QListWidget* list, int row)
{
    if (row < 0) {
        list->clearSelection();
        return;
    }
    list->selectionModel()->select(list->model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
}

}

int ListAddString(Dialog* dialog, int id, const char* text)
{
    return OnUi([=] {
        ChangeableList found = FindChangeableList(dialog, id);
        if (!found.List)
            return -1;
        QuietSelectionScope quiet(found.Window);
        found.List->addItem(QString::fromUtf8(text ? text : ""));
        return found.List->count() - 1;
    });
}

void ListSetItemData(Dialog* dialog, int id, int index, void* data)
{
    OnUi([=] {
        auto* list = detail::ChangeableControl<QListWidget>(dialog, id);
        if (QListWidgetItem* item = list ? list->item(index) : nullptr)
            item->setData(ItemDataRole, QVariant::fromValue(reinterpret_cast<quintptr>(data)));
    });
}

void* ListGetItemData(Dialog* dialog, int id, int index)
{
    return OnUi([=]() -> void* {
        auto* list = detail::ReadableControl<QListWidget>(dialog, id);
        QListWidgetItem* item = list ? list->item(index) : nullptr;
        return item ? reinterpret_cast<void*>(item->data(ItemDataRole).value<quintptr>()) : nullptr;
    });
}

void ListDeleteString(Dialog* dialog, int id, int index)
{
    OnUi([=] {
        ChangeableList found = FindChangeableList(dialog, id);
        if (!found.List || !found.List->item(index))
            return;
        QuietSelectionScope quiet(found.Window);
        QListWidget* list = found.List;
        const int selected = SelectedRow(list);
        delete list->takeItem(index);
        // Qt moves the selection of a removed current entry to a neighbour; the
        // selection is put back to what it was, or to none.
        SelectOnly(list, selected == index ? -1 : selected > index ? selected - 1 : selected);
    });
}

int ListGetCount(Dialog* dialog, int id)
{
    return OnUi([=] {
        auto* list = detail::ReadableControl<QListWidget>(dialog, id);
        return list ? list->count() : 0;
    });
}

int ListGetSelection(Dialog* dialog, int id)
{
    return OnUi([=] {
        auto* list = detail::ReadableControl<QListWidget>(dialog, id);
        return list ? SelectedRow(list) : -1;
    });
}

void ListSetCurrent(Dialog* dialog, int id, int index)
{
    OnUi([=] {
        ChangeableList found = FindChangeableList(dialog, id);
        if (!found.List)
            return;
        QuietSelectionScope quiet(found.Window);
        QListWidget* list = found.List;
        if (index == -1) {
            list->selectionModel()->clear();
            return;
        }
        QListWidgetItem* item = list->item(index);
        if (!item)
            return;
        // A list that lets nothing be selected only moves its current entry.
        const bool selects = list->selectionMode() != QAbstractItemView::NoSelection;
        list->setCurrentRow(
            index, selects ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::NoUpdate);
        list->scrollToItem(item);
    });
}

}
