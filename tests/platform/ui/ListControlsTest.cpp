// List boxes: indices, item data, deleting the selected entry, the current entry,
// and which selection changes reach the procedure.
#include "TestDialog.h"

#include "platform/ui/Controls.h"

using namespace uitest;
namespace ui = platform::ui;
namespace testing_ui = httpd::test::gui;

namespace {

// Adds to the open dialog a way to fill a list and a count of the selection messages, which the
// tests compare before and after a step.
class ListControls : public OpenDialog {
protected:
    // The list must be empty beforehand, since each returned index is checked against the loop
    // counter, starting at 0. A failed ASSERT leaves only this method, not the calling test.
    void Fill(int id, int entries)
    {
        for (int index = 0; index < entries; ++index)
            ASSERT_EQ(ui::ListAddString(dialog, id, ("entry " + std::to_string(index)).c_str()), index);
    }

    // Counts over all lists of the dialog and since the record was last cleared; each comparison
    // that holds adds 1.
    int SelectionNotifications() const
    {
        int count = 0;
        for (const ui::Message& message : Recorded.Commands())
            count += message.Notification == ui::NotifySelectionChanged;
        return count;
    }
};

}

TEST_F(ListControls, AddAppendsUnsortedAndReturnsTheIndex)
{
    // Out of alphabetical order, so a sorting list would return other indices. The empty text
    // counts as an entry like the others.
    const char* const texts[] = { "zebra", "apple", "\xc3\xa9t\xc3\xa9", "" };
    for (int index = 0; index < 4; ++index)
        EXPECT_EQ(ui::ListAddString(dialog, IdList, texts[index]), index);
    ASSERT_EQ(ui::ListGetCount(dialog, IdList), 4);
    for (int index = 0; index < 4; ++index)
        EXPECT_EQ(testing_ui::ListEntryText(dialog, IdList, index), texts[index]);
    EXPECT_EQ(ui::ListGetSelection(dialog, IdList), -1);
}

TEST_F(ListControls, ItemDataTravelsWithItsEntry)
{
    // Only the addresses matter, as three distinct values; the numbers are not read.
    int records[3] = {};
    Fill(IdList, 3);
    for (int index = 0; index < 3; ++index)
        ui::ListSetItemData(dialog, IdList, index, &records[index]);
    // The entries behind the deleted one move up by one and take their data along: what was at
    // index 1 is now found at 0.
    ui::ListDeleteString(dialog, IdList, 0);
    ASSERT_EQ(ui::ListGetCount(dialog, IdList), 2);
    EXPECT_EQ(ui::ListGetItemData(dialog, IdList, 0), &records[1]);
    EXPECT_EQ(ui::ListGetItemData(dialog, IdList, 1), &records[2]);
    EXPECT_EQ(ui::ListGetItemData(dialog, IdList, 2), nullptr);
    // The new entry gets index 2, where the last record stood before the deletion, and must not
    // inherit that pointer.
    EXPECT_EQ(ui::ListAddString(dialog, IdList, "fresh"), 2);
    EXPECT_EQ(ui::ListGetItemData(dialog, IdList, 2), nullptr);
    ui::ListDeleteString(dialog, IdList, 7); // No such entry: nothing happens.
    EXPECT_EQ(ui::ListGetCount(dialog, IdList), 3);
}

TEST_F(ListControls, DeletingKeepsTheSelectionOnItsEntryOrLeavesNone)
{
    struct Case {
        int Selected;
        int Deleted;
        int SelectedAfter;
    };
    // Deleting the selected entry leaves no selection, not its neighbour. Deleting an earlier one
    // moves the index along with the entry: selected 2, deleted 0, gives 1. Deleting a later one
    // changes nothing.
    const Case cases[] = { { 1, 1, -1 }, { 0, 0, -1 }, { 3, 3, -1 }, { 2, 0, 1 }, { 0, 2, 0 }, { 1, 3, 1 } };
    for (const Case& entry : cases) {
        SCOPED_TRACE(testing::Message() << "selected " << entry.Selected << ", deleted " << entry.Deleted);
        Fill(IdList, 4);
        testing_ui::SelectListEntry(dialog, IdList, entry.Selected);
        ASSERT_EQ(ui::ListGetSelection(dialog, IdList), entry.Selected);
        // Taken after the selection, which is notified itself, so that only messages caused by the
        // deletion could raise the count.
        const int notified = SelectionNotifications();
        ui::ListDeleteString(dialog, IdList, entry.Deleted);
        EXPECT_EQ(ui::ListGetCount(dialog, IdList), 3);
        EXPECT_EQ(ui::ListGetSelection(dialog, IdList), entry.SelectedAfter);
        EXPECT_EQ(SelectionNotifications(), notified) << "the layer's own change was notified";
        // Empties the list for the next case, because Fill expects its first entry at index 0.
        while (ui::ListGetCount(dialog, IdList) > 0)
            ui::ListDeleteString(dialog, IdList, 0);
    }
}

TEST_F(ListControls, OnlyTheUsersSelectionIsNotified)
{
    Fill(IdList, 5);
    // A call from the program selects the entry and makes it current, yet sends no message; -1
    // takes the selection away just as quietly.
    ui::ListSetCurrent(dialog, IdList, 3);
    EXPECT_EQ(ui::ListGetSelection(dialog, IdList), 3);
    EXPECT_EQ(testing_ui::ListCurrentIndex(dialog, IdList), 3);
    ui::ListSetCurrent(dialog, IdList, -1);
    EXPECT_EQ(ui::ListGetSelection(dialog, IdList), -1);
    EXPECT_EQ(SelectionNotifications(), 0);

    testing_ui::SelectListEntry(dialog, IdList, 2);
    // Queued events are handled first, so a selection reported twice would show up in the count of
    // one.
    testing_ui::ProcessEvents();
    std::vector<ui::Message> commands = Recorded.Commands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].ControlId, IdList);
    EXPECT_EQ(commands[0].Notification, ui::NotifySelectionChanged);
    EXPECT_EQ(ui::ListGetSelection(dialog, IdList), 2);
    EXPECT_TRUE(testing_ui::HasFocus(dialog, IdList));
}

TEST_F(ListControls, ListThatSelectsNothingOnlyMovesItsCurrentEntry)
{
    Fill(IdQuietList, 60);
    ui::ListSetCurrent(dialog, IdQuietList, 59);
    EXPECT_EQ(testing_ui::ListCurrentIndex(dialog, IdQuietList), 59);
    EXPECT_EQ(ui::ListGetSelection(dialog, IdQuietList), -1);
    // Even a choice made as the user would make it moves only the current entry here: no selection
    // and no message follow.
    testing_ui::SelectListEntry(dialog, IdQuietList, 10);
    EXPECT_EQ(testing_ui::ListCurrentIndex(dialog, IdQuietList), 10);
    EXPECT_EQ(ui::ListGetSelection(dialog, IdQuietList), -1);
    EXPECT_EQ(SelectionNotifications(), 0);
    // The log's pattern: drop the oldest entry, append, make the newest current.
    ui::ListDeleteString(dialog, IdQuietList, 0);
    // The inner call runs first and its result is the entry made current. The deletion left 59
    // entries, so the new one gets index 59 and the count is 60 again.
    ui::ListSetCurrent(dialog, IdQuietList, ui::ListAddString(dialog, IdQuietList, "newest"));
    EXPECT_EQ(ui::ListGetCount(dialog, IdQuietList), 60);
    EXPECT_EQ(testing_ui::ListCurrentIndex(dialog, IdQuietList), 59);
    EXPECT_EQ(ui::ListGetSelection(dialog, IdQuietList), -1);
}
