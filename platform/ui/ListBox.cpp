// The layer's list box: its own entries, selection and current entry, and a view
// refreshed from them at a bounded rate.
#include "platform/ui/detail/ListBox.h"

#include "platform/ui/detail/ControlText.h"

#include <QHelpEvent>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>

namespace platform::ui::detail {

ListSnapshotModel::ListSnapshotModel(QObject* parent, bool selectable)
    : QAbstractListModel(parent)
    , selectable_(selectable)
{
}

int ListSnapshotModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is an entry of this flat list, and entries have no children.
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

QVariant ListSnapshotModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
        return {};
    return shown_[static_cast<std::size_t>(index.row())].Text;
}

Qt::ItemFlags ListSnapshotModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return selectable_ ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled;
}

// Swaps the whole snapshot in one model reset. The reset drops the view's selection and current
// index, so Refresh sets both again afterwards.
void ListSnapshotModel::Replace(std::vector<ListEntry> entries)
{
    beginResetModel();
    shown_ = std::move(entries);
    endResetModel();
}

std::uint64_t ListSnapshotModel::SerialAt(int row) const
{
    return row >= 0 && row < rowCount() ? shown_[static_cast<std::size_t>(row)].Serial : 0;
}

ListBox::ListBox(QWidget* parent, bool selectable, std::function<void()> userSelected)
    : QListView(parent)
    , model_(new ListSnapshotModel(this, selectable))
    , userSelected_(std::move(userSelected))
    , selectable_(selectable)
{
    // The model goes in before the connections below, because setModel gives the view a new
    // selection model.
    setModel(model_);
    setSelectionMode(selectable ? QAbstractItemView::SingleSelection : QAbstractItemView::NoSelection);
    // Entries are single lines of one font: uniform sizes keep the layout cheap.
    setUniformItemSizes(true);
    setTextElideMode(Qt::ElideNone);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { TakeUserSelection(); });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (!refreshing_)
            current_ = current.isValid() ? IndexOfSerial(model_->SerialAt(current.row())) : -1;
    });
}

int ListBox::Add(const QString& text)
{
    // Serials only grow and are not handed out again, so a serial still names its entry after
    // removals have shifted the indices.
    entries_.Append(ListEntry { text, nullptr, nextSerial_++ });
    ScheduleRefresh();
    return Count() - 1;
}

bool ListBox::SetData(int index, void* data)
{
    if (!Valid(index))
        return false;
    // No refresh is needed: the view draws only the text, and Data() reads entries_ directly.
    entries_[static_cast<std::size_t>(index)].Data = data;
    return true;
}

void* ListBox::Data(int index) const
{
    return Valid(index) ? entries_[static_cast<std::size_t>(index)].Data : nullptr;
}

QString ListBox::Text(int index) const
{
    return Valid(index) ? entries_[static_cast<std::size_t>(index)].Text : QString();
}

bool ListBox::Remove(int index)
{
    if (!Valid(index))
        return false;
    entries_.Erase(static_cast<std::size_t>(index));
    // The entries after it move up; a removed selection leaves none.
    auto follow = [index](int& kept) { kept = kept == index ? -1 : kept > index ? kept - 1 : kept; };
    // With entry 2 removed, a kept index of 5 becomes 4, 2 becomes -1 and 1 stays 1.
    follow(selected_);
    follow(current_);
    ScheduleRefresh();
    return true;
}

// Takes -1 to clear both the current entry and the selection; any other index outside the list
// changes nothing.
void ListBox::SetCurrent(int index)
{
    if (index != -1 && !Valid(index))
        return;
    current_ = index;
    if (selectable_ || index == -1)
        selected_ = index;
    scrollToCurrent_ = index != -1;
    ScheduleRefresh();
}

void ListBox::ScheduleRefresh()
{
    pace_.Request(this, [this] { Refresh(); });
}

void ListBox::Refresh()
{
    pace_.Refreshed();
    // Selecting and setting the current index below emit the same signals as a user's click. The
    // flag keeps them from overwriting selected_ and current_ or calling userSelected_.
    refreshing_ = true;
    // The reset sends the view back to the top, so the scroll position is kept here and put back
    // once the rows are in.
    const int top = verticalScrollBar()->value();
    std::vector<ListEntry> shown;
    shown.reserve(entries_.Size());
    for (std::size_t i = 0; i < entries_.Size(); ++i)
        shown.push_back(entries_[i]);
    model_->Replace(std::move(shown));
    if (selected_ >= 0)
        selectionModel()->select(model_->index(selected_, 0), QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves the current index without touching the selection, as the two can differ.
    if (current_ >= 0)
        selectionModel()->setCurrentIndex(model_->index(current_, 0), QItemSelectionModel::NoUpdate);
    verticalScrollBar()->setValue(top);
    // Comes after the old position is restored, so that a requested entry wins over it. The
    // request is then cleared, and later refreshes leave the user's scrolling alone.
    if (scrollToCurrent_ && current_ >= 0)
        scrollTo(model_->index(current_, 0));
    scrollToCurrent_ = false;
    refreshing_ = false;
}

int ListBox::IndexOfSerial(std::uint64_t serial) const
{
    // Entries are appended in serial order and removals keep the order.
    std::size_t low = 0, high = entries_.Size();
    // Finds the first serial not below the one sought. In serials 1, 2, 4, 7, seeking 4 narrows
    // 0..4 to 0..2, then to 2..2, and returns 2; seeking 3 also stops at 2, finds 4 there and
    // returns -1.
    while (low < high) {
        std::size_t middle = (low + high) / 2;
        if (entries_[middle].Serial < serial)
            low = middle + 1;
        else
            high = middle;
    }
    return low < entries_.Size() && entries_[low].Serial == serial ? static_cast<int>(low) : -1;
}

void ListBox::TakeUserSelection()
{
    if (refreshing_)
        return;
    const QModelIndexList rows = selectionModel()->selectedRows();
    // The view shows the last refresh: map its row to the entry it showed, which
    // may have moved up, or gone, since.
    selected_ = rows.isEmpty() ? -1 : IndexOfSerial(model_->SerialAt(rows.first().row()));
    // Called after selected_ is updated, and also when the selection became empty.
    if (userSelected_)
        userSelected_();
}

// The row's text when it runs past the right edge of the viewport, else empty. With left 0, a text
// 190 wide and a margin of 6, a viewport of 192 cuts it and one of 196 does not.
QString ListBox::CutText(int row) const
{
    const QModelIndex index = model_->index(row, 0);
    if (!index.isValid())
        return {};
    const QString text = model_->data(index, Qt::DisplayRole).toString();
    // The item's own margins on both sides, as the style draws it.
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    const QRect shown = visualRect(index);
    return shown.left() + fontMetrics().horizontalAdvance(text) + margin > viewport()->width() ? text : QString();
}

bool ListBox::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QListView::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    // The row comes from the view, so CutText reads the snapshot on screen, not entries_, whose
    // indices may have moved on.
    const QModelIndex index = indexAt(help->pos());
    const QString whole = index.isValid() ? CutText(index.row()) : QString();
    if (whole.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    // The entry's rectangle makes the tooltip disappear once the mouse leaves that row.
    QToolTip::showText(help->globalPos(), PlainToolTip(whole), viewport(), visualRect(index));
    return true;
}

}
