// A list box whose entries the layer keeps itself. Changes are cheap and immediate
// in the layer's own list; the view is brought up to date at the refresh pace, since
// a client list that gains and loses thousands of entries a second would otherwise
// keep the UI thread busy laying out its view. An entry too long for the box shows
// whole as its tooltip. UI thread only.
#pragma once

#include "platform/ui/detail/GapList.h"
#include "platform/ui/detail/RefreshPace.h"

#include <QAbstractListModel>
#include <QListView>

#include <cstdint>
#include <functional>
#include <vector>

namespace platform::ui::detail {

struct ListEntry {
    QString Text;
    void* Data = nullptr;
    std::uint64_t Serial = 0; // Grows with every entry added, so entries stay sorted by it.
};

// What the view shows: the entries as of the last refresh.
class ListSnapshotModel final : public QAbstractListModel {
public:
    ListSnapshotModel(QObject* parent, bool selectable);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void Replace(std::vector<ListEntry> entries);
    std::uint64_t SerialAt(int row) const;

private:
    std::vector<ListEntry> shown_;
    bool selectable_;
};

class ListBox final : public QListView {
public:
    // userSelected runs when the user changes the selection in the view.
    ListBox(QWidget* parent, bool selectable, std::function<void()> userSelected);

    int Add(const QString& text);
    bool SetData(int index, void* data);
    void* Data(int index) const;
    bool Remove(int index);
    int Count() const { return static_cast<int>(entries_.Size()); }
    int Selection() const { return selected_; }
    int Current() const { return current_; }
    QString Text(int index) const;
    // Makes the entry current (and selected in a list that selects) and scrolls
    // it into view; -1 clears both.
    void SetCurrent(int index);
    // Brings the view up to date now.
    void Refresh();
    // The whole text of the row the view shows when the box cuts it, else empty.
    QString CutText(int row) const;

protected:
    bool viewportEvent(QEvent* event) override;

private:
    bool Valid(int index) const { return index >= 0 && index < Count(); }
    void ScheduleRefresh();
    void TakeUserSelection();
    int IndexOfSerial(std::uint64_t serial) const;

    GapList<ListEntry> entries_;
    ListSnapshotModel* model_;
    std::function<void()> userSelected_;
    bool selectable_;
    int selected_ = -1;
    int current_ = -1;
    bool scrollToCurrent_ = false;
    bool refreshing_ = false;
    std::uint64_t nextSerial_ = 1;
    RefreshPace pace_;
};

}
