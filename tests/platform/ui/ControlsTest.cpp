// Control calls by id: texts in UTF-8, numbers, limits and filters as the user types,
// progress, and calls on dialogs that ended or went away.
#include "TestDialog.h"

#include "platform/ui/Controls.h"

#include <atomic>
#include <cstring>
#include <thread>

using namespace uitest;
namespace ui = platform::ui;
namespace testing_ui = httpd::test::gui;

using Controls = OpenDialog;

// Capacity counts the terminating zero, so at most Capacity - 1 bytes are copied, and a character
// that does not fit whole is left out. With capacity 6 there is room for 5 bytes: a and e acute
// take 3, the euro sign would end at byte 6, so the result is 3. Capacity 7 has just enough room
// for it and gives 6.
TEST_F(Controls, GetItemTextCutsOnACharacterBoundaryAndTerminates)
{
    // 1 + 2 + 3 + 4 bytes: a, e acute, euro sign, an emoji.
    const std::string text = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80";
    ui::SetItemText(dialog, IdEdit, text.c_str());
    struct Case {
        std::size_t Capacity;
        std::size_t Length;
    };
    const Case cases[]
        = { { 1, 0 }, { 2, 1 }, { 3, 1 }, { 4, 3 }, { 5, 3 }, { 6, 3 }, { 7, 6 }, { 10, 6 }, { 11, 10 }, { 64, 10 } };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.Capacity);
        char buffer[64];
        // Bytes other than zero fill the buffer, so the terminator has to come from the call.
        // Without one the string built below would run on into the x's and differ from the
        // expected prefix.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(ui::GetItemText(dialog, IdEdit, buffer, entry.Capacity), entry.Length);
        EXPECT_EQ(std::string(buffer), text.substr(0, entry.Length));
    }
    // A capacity of 0 leaves no room even for the terminator, so the call may not write a single
    // byte.
    char untouched[4] = { 'x', 'x', 'x', '\0' };
    EXPECT_EQ(ui::GetItemText(dialog, IdEdit, untouched, 0), 0u);
    EXPECT_STREQ(untouched, "xxx");
    // Only the copies were cut: the control still holds all 10 bytes.
    EXPECT_EQ(testing_ui::ControlText(dialog, IdEdit), text);
}

TEST_F(Controls, TextsOfEveryKindAreReplacedAsGiven)
{
    for (int id : { IdGroup, IdEdit, IdReadOnly, IdLabel, IdButton, IdAutoCheck }) {
        SCOPED_TRACE(id);
        // Markup and mnemonics stay plain text.
        ui::SetItemText(dialog, id, "<b>bold</b> & more");
        EXPECT_EQ(testing_ui::ControlText(dialog, id), "<b>bold</b> & more");
        // A null text clears the control, just as an empty one would.
        ui::SetItemText(dialog, id, nullptr);
        EXPECT_EQ(testing_ui::ControlText(dialog, id), "");
    }
}

// A text that is refused reads as 0, so a caller cannot tell it from a typed 0.
TEST_F(Controls, GetItemUnsignedTakesOnlyDecimalDigitsThatFit32Bits)
{
    struct Case {
        const char* Text;
        unsigned Value;
    };
    // Leading zeros do not make a number octal: "00081" is 81. Blanks around the digits are
    // skipped, blanks between them are not, and a sign is refused even before a valid number. The
    // largest value is 4294967295; one more gives 0 rather than wrapping round or stopping at the
    // limit.
    const Case cases[] = { { "", 0 }, { "80", 80 }, { "00081", 81 }, { "12a", 0 }, { "99999", 99999 },
        { "4294967295", 4294967295u }, { "4294967296", 0 }, { "99999999999999999999", 0 }, { "  42 ", 42 }, { "-1", 0 },
        { "+1", 0 }, { "1 2", 0 } };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.Text);
        ui::SetItemText(dialog, IdEdit, entry.Text);
        EXPECT_EQ(ui::GetItemUnsigned(dialog, IdEdit), entry.Value);
    }
    // The largest value goes out and back through a label: formatted as a signed number it would
    // show as -1.
    ui::SetItemUnsigned(dialog, IdRightLabel, 4294967295u);
    EXPECT_EQ(testing_ui::ControlText(dialog, IdRightLabel), "4294967295");
    EXPECT_EQ(ui::GetItemUnsigned(dialog, IdRightLabel), 4294967295u);
}

TEST_F(Controls, TypingRespectsTheLimitTheDigitsFilterAndReadOnly)
{
    ui::LimitText(dialog, IdEdit, 5);
    EXPECT_EQ(testing_ui::ControlLimit(dialog, IdEdit), 5);
    // The edit opens with "start", which already has five letters; it is emptied so that the limit
    // of 5 applies to the typed letters alone.
    ui::SetItemText(dialog, IdEdit, "");
    testing_ui::TypeText(dialog, IdEdit, "abcdefgh");
    EXPECT_EQ(testing_ui::ControlText(dialog, IdEdit), "abcde");

    ui::LimitText(dialog, IdEdit, 8);
    ui::SetItemText(dialog, IdEdit, "");
    // Three characters in 2 + 3 + 1 = 6 bytes stay below the limit of 8 whether it counts bytes or
    // characters, so this step checks only that typed UTF-8 arrives whole.
    testing_ui::TypeText(dialog, IdEdit, "\xc3\xa9\xe2\x82\xac!");
    EXPECT_EQ(testing_ui::ControlText(dialog, IdEdit), "\xc3\xa9\xe2\x82\xac!");

    // The filter drops single characters and not the whole input: the letters and the blank
    // vanish, while the digits around them are kept in order.
    testing_ui::TypeText(dialog, IdNumber, "1a2 b3");
    EXPECT_EQ(testing_ui::ControlText(dialog, IdNumber), "123");
    EXPECT_EQ(ui::GetItemUnsigned(dialog, IdNumber), 123u);

    testing_ui::TypeText(dialog, IdReadOnly, "more");
    EXPECT_EQ(testing_ui::ControlText(dialog, IdReadOnly), "fixed");
    // Only typing is filtered: the program may still set any text.
    ui::SetItemText(dialog, IdNumber, "n/a");
    EXPECT_EQ(testing_ui::ControlText(dialog, IdNumber), "n/a");
}

TEST_F(Controls, LongEditTextShowsFromItsStart)
{
    // 5 + 300 + 9 = 314 characters, far more than the field can show at once. The cursor must
    // stand at 0, since a field scrolls to keep its cursor in view.
    const std::string text = "GET /" + std::string(300, 'x') + " HTTP/1.1";
    ui::SetItemText(dialog, IdEdit, text.c_str());
    EXPECT_EQ(testing_ui::EditCursorPosition(dialog, IdEdit), 0);
    EXPECT_EQ(testing_ui::ControlText(dialog, IdEdit), text);
}

// The panel sets its fields on every tick: the same text again must leave the field
// where the user has moved in it, and only a new text shows from its start.
TEST_F(Controls, SameEditTextAgainKeepsTheUsersPlace)
{
    ui::SetItemText(dialog, IdEdit, "abc");
    // Setting "abc" left the cursor at 0, so the typed letter lands in front and moves the cursor
    // to 1. Both are asserted because the next steps mean nothing from another starting point.
    testing_ui::TypeText(dialog, IdEdit, "x");
    ASSERT_EQ(testing_ui::ControlText(dialog, IdEdit), "xabc");
    ASSERT_EQ(testing_ui::EditCursorPosition(dialog, IdEdit), 1);
    // This equals what the field already shows. A setter that wrote it regardless would put the
    // cursor back to 0.
    ui::SetItemText(dialog, IdEdit, "xabc");
    EXPECT_EQ(testing_ui::EditCursorPosition(dialog, IdEdit), 1);
    ui::SetItemText(dialog, IdEdit, "new text");
    EXPECT_EQ(testing_ui::EditCursorPosition(dialog, IdEdit), 0);
}

TEST_F(Controls, ProgressBarRepaintsForASmallStep)
{
    // Painted once as it is first shown, then again for a step of a few percent,
    // less than a chunk of the bar.
    testing_ui::PaintCount(dialog, IdProgress);
    // The condition is never true, so this handles events for the full 200 ms. Paints that belong
    // to the first showing are over before the count is taken; otherwise one of them could pass
    // for the repaint.
    testing_ui::PumpUntil([] { return false; }, std::chrono::milliseconds(200));
    const int before = testing_ui::PaintCount(dialog, IdProgress);
    ui::SetProgressPosition(dialog, IdProgress, 3);
    // Any higher count will do, as the number of paints for one step is not fixed.
    EXPECT_TRUE(testing_ui::PumpUntil(
        [&] { return testing_ui::PaintCount(dialog, IdProgress) > before; }, std::chrono::seconds(2)));
}

TEST_F(Controls, ProgressPositionIsClampedToTheBar)
{
    // The bar runs from 0 to 100 and a position outside goes to the nearer end: 150 shows as 100,
    // -5 as 0.
    const std::pair<int, int> cases[] = { { 42, 42 }, { 100, 100 }, { 150, 100 }, { 0, 0 }, { -5, 0 } };
    for (const auto& [position, shown] : cases) {
        SCOPED_TRACE(position);
        ui::SetProgressPosition(dialog, IdProgress, position);
        EXPECT_EQ(testing_ui::ProgressPosition(dialog, IdProgress), shown);
    }
}

TEST_F(Controls, UnknownIdsAndWrongKindsHaveNoEffect)
{
    // The buffer starts with a text, so finding it empty shows that an unknown id still writes the
    // terminator.
    char buffer[8] = "x";
    EXPECT_EQ(ui::GetItemText(dialog, 999, buffer, sizeof buffer), 0u);
    EXPECT_STREQ(buffer, "");
    // The failure value is -1, because 0 is the index of a first entry.
    EXPECT_EQ(ui::ListAddString(dialog, IdEdit, "not a list"), -1);
    EXPECT_EQ(ui::ListGetCount(dialog, 999), 0);
    EXPECT_FALSE(ui::IsChecked(dialog, IdButton));
    ui::SetProgressPosition(dialog, IdEdit, 50);
    EXPECT_EQ(testing_ui::ControlText(dialog, IdEdit), "start");
}

// An ended dialog still has its window and controls, so the state each late call tried to change
// can be read afterwards.
TEST_F(Controls, CallsOnAnEndedDialogFromAnotherThreadHaveNoEffect)
{
    ui::ListAddString(dialog, IdList, "kept");
    ui::EndDialog(dialog, 3);
    std::atomic<bool> finished { false };
    // Starts at 0, the index of a real entry, so that -1 can only come from the refused call.
    std::atomic<int> addedIndex { 0 };
    std::thread late([&] {
        ui::SetItemText(dialog, IdEdit, "late");
        addedIndex = ui::ListAddString(dialog, IdList, "late");
        ui::ListDeleteString(dialog, IdList, 0);
        ui::SetProgressPosition(dialog, IdProgress, 80);
        ui::SetChecked(dialog, IdAutoCheck, true);
        ui::HideWindow(dialog);
        ui::StartTimer(dialog, 5);
        finished = true;
    });
    // This thread goes on handling events while the worker runs. With a bare join, a worker call
    // that waits for this thread would never return.
    EXPECT_TRUE(PumpFor([&] { return finished.load(); }));
    late.join();
    EXPECT_EQ(addedIndex.load(), -1);
    EXPECT_EQ(testing_ui::ControlText(dialog, IdEdit), "start");
    EXPECT_EQ(ui::ListGetCount(dialog, IdList), 1);
    EXPECT_EQ(testing_ui::ProgressPosition(dialog, IdProgress), 0);
    EXPECT_FALSE(ui::IsChecked(dialog, IdAutoCheck));
    EXPECT_TRUE(testing_ui::IsVisible(dialog));
    EXPECT_EQ(Recorded.Count(ui::MessageKind::Timer), 0);
}

TEST_F(Controls, CallsOnADestroyedDialogReturnNothingFromAnyThread)
{
    // The list and the edit get contents first, so the zeros expected below cannot come from
    // controls that were merely empty.
    ui::ListAddString(dialog, IdList, "gone");
    ui::SetItemText(dialog, IdEdit, "12");
    testing_ui::DestroyDialogForTest(dialog);
    std::atomic<bool> finished { false };
    // The starting values differ from the expected results 0, -1, 0 and 0, so each check also
    // shows that the worker stored its answer.
    std::atomic<int> count { -2 }, selection { -2 };
    std::atomic<unsigned> number { 1 };
    std::atomic<std::size_t> copied { 1 };
    std::thread late([&] {
        char buffer[8];
        count = ui::ListGetCount(dialog, IdList);
        selection = ui::ListGetSelection(dialog, IdList);
        number = ui::GetItemUnsigned(dialog, IdEdit);
        copied = ui::GetItemText(dialog, IdEdit, buffer, sizeof buffer);
        ui::SetItemText(dialog, IdEdit, "nobody");
        finished = true;
    });
    EXPECT_TRUE(PumpFor([&] { return finished.load(); }));
    late.join();
    EXPECT_EQ(count.load(), 0);
    EXPECT_EQ(selection.load(), -1);
    EXPECT_EQ(number.load(), 0u);
    EXPECT_EQ(copied.load(), 0u);
}
