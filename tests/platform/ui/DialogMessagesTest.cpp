// What reaches the procedure: keys as on the original platform, the close box, the
// minimise box, clicks and the timer; the layer never ends a dialog by itself.
#include "TestDialog.h"

#include "platform/ui/Controls.h"

using namespace uitest;
namespace ui = platform::ui;
namespace testing_ui = httpd::test::gui;

namespace {

using DialogMessages = OpenDialog;

// Keys and clicks both arrive as Command messages and differ only in id and notification: Escape
// and Enter carry their own ids with notification 0, a button its control id with NotifyClicked.
bool SameCommand(const ui::Message& message, int id, int notification)
{
    return message.Kind == ui::MessageKind::Command && message.ControlId == id && message.Notification == notification;
}

// Picks the Size messages out of the record in order of arrival. The list is built anew on each
// call, so a condition given to PumpFor sees messages that came in since the last look.
std::vector<ui::Message> SizeMessages()
{
    std::vector<ui::Message> sizes;
    for (const ui::Message& message : Recorded.Messages) {
        if (message.Kind == ui::MessageKind::Size)
            sizes.push_back(message);
    }
    return sizes;
}

}

TEST_F(DialogMessages, EscapeSendsCommandTwoAndNothingElse)
{
    testing_ui::PressKey(dialog, testing_ui::Key::Escape);
    // Handles what is still queued, so that a second command following the key would be counted
    // too.
    testing_ui::ProcessEvents();
    std::vector<ui::Message> commands = Recorded.Commands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_TRUE(SameCommand(commands[0], ui::CommandEscape, 0));
    EXPECT_FALSE(testing_ui::HasEnded(dialog));
    EXPECT_TRUE(testing_ui::IsVisible(dialog));
}

TEST_F(DialogMessages, EnterWithoutAFocusedButtonSendsCommandOne)
{
    // The result of Enter depends on the focus: on a button it would click that button instead, so
    // the list must have it here.
    ASSERT_TRUE(testing_ui::HasFocus(dialog, IdList));
    testing_ui::PressKey(dialog, testing_ui::Key::Enter);
    std::vector<ui::Message> commands = Recorded.Commands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_TRUE(SameCommand(commands[0], ui::CommandEnter, 0));
    EXPECT_TRUE(testing_ui::IsVisible(dialog));
}

TEST_F(DialogMessages, EnterOnAFocusedButtonClicksIt)
{
    // This template puts its button first, so the button has the focus as soon as the dialog
    // opens.
    ui::Dialog* buttons = testing_ui::CreateDialogForTest(ButtonFirstTemplate, dialog, RecordingProcedure);
    ASSERT_TRUE(testing_ui::HasFocus(buttons, IdButton));
    // Both dialogs report to the same record; clearing it drops their Init messages and leaves
    // only what the key causes.
    Recorded.Messages.clear();
    testing_ui::PressKey(buttons, testing_ui::Key::Enter);
    std::vector<ui::Message> commands = Recorded.Commands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_TRUE(SameCommand(commands[0], IdButton, ui::NotifyClicked));
    testing_ui::DestroyDialogForTest(buttons);
}

TEST_F(DialogMessages, CloseBoxOnlyAsksUntilTheProcedureEndsTheDialog)
{
    // Two requests must give two Close messages: the first, left unanswered, may not block the
    // next.
    testing_ui::RequestClose(dialog);
    testing_ui::RequestClose(dialog);
    testing_ui::ProcessEvents();
    EXPECT_EQ(Recorded.Count(ui::MessageKind::Close), 2);
    EXPECT_TRUE(testing_ui::IsVisible(dialog));
    EXPECT_FALSE(testing_ui::HasEnded(dialog));

    ui::EndDialog(dialog, 7);
    EXPECT_TRUE(testing_ui::HasEnded(dialog));
    EXPECT_EQ(testing_ui::EndResult(dialog), 7);
    // An ended dialog gets no more messages and keeps its first result.
    testing_ui::RequestClose(dialog);
    testing_ui::PressKey(dialog, testing_ui::Key::Escape);
    ui::EndDialog(dialog, 8);
    EXPECT_EQ(Recorded.Count(ui::MessageKind::Close), 2);
    EXPECT_TRUE(Recorded.Commands().empty());
    EXPECT_EQ(testing_ui::EndResult(dialog), 7);
}

TEST_F(DialogMessages, MinimiseAndRestoreSendSize)
{
    testing_ui::Minimize(dialog);
    // The message may come some time after the call, so the test waits for it. The assertion also
    // guards the index used on the following line.
    ASSERT_TRUE(PumpFor([] { return SizeMessages().size() >= 1; }));
    EXPECT_TRUE(SizeMessages()[0].Minimized);
    ui::ShowWindowNormal(dialog);
    ASSERT_TRUE(PumpFor([] { return SizeMessages().size() >= 2; }));
    EXPECT_FALSE(SizeMessages()[1].Minimized);
    EXPECT_TRUE(testing_ui::IsVisible(dialog));
    // Anything still queued is handled before the final count, which must stay at one message for
    // each change of state.
    testing_ui::ProcessEvents();
    EXPECT_EQ(SizeMessages().size(), 2u);
}

TEST_F(DialogMessages, HiddenWhenMinimisedAndShownNormalAgain)
{
    // The main window's rule: minimised means hidden.
    Recorded.React = [](ui::Dialog* dialog, const ui::Message& message) {
        // Hides the window from inside the handler of its own Size message, so the layer must cope
        // with that call while it is still delivering.
        if (message.Kind == ui::MessageKind::Size && message.Minimized)
            ui::HideWindow(dialog);
        return true;
    };
    testing_ui::Minimize(dialog);
    EXPECT_TRUE(PumpFor([this] { return !testing_ui::IsVisible(dialog); }));
    ui::ShowWindowNormal(dialog);
    EXPECT_TRUE(testing_ui::IsVisible(dialog));
    // The same pair of calls without minimising: ShowWindowNormal has to bring back a window that
    // was only hidden as well as a minimised one.
    ui::HideWindow(dialog);
    EXPECT_FALSE(testing_ui::IsVisible(dialog));
    ui::ShowWindowNormal(dialog);
    ui::BringToFront(dialog);
    EXPECT_TRUE(testing_ui::IsVisible(dialog));
}

TEST_F(DialogMessages, ClicksOnButtonsAndCheckBoxes)
{
    struct Case {
        int Id;
        bool CheckedAfter;
        bool Sends;
    };
    // CheckedAfter is the state after one click on a box that starts unchecked, Sends whether the
    // procedure hears of it. An automatic box changes itself and still reports the click; a
    // disabled one does neither.
    const Case cases[] = {
        { IdButton, false, true },
        { IdAutoCheck, true, true },
        { IdManualCheck, false, true }, // Without AutoCheck the procedure decides.
        { IdDisabledCheck, false, false },
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.Id);
        // Each case counts from an empty record, so one click must give exactly one command or
        // none.
        Recorded.Messages.clear();
        testing_ui::ClickControl(dialog, entry.Id);
        EXPECT_EQ(ui::IsChecked(dialog, entry.Id), entry.CheckedAfter);
        std::vector<ui::Message> commands = Recorded.Commands();
        ASSERT_EQ(commands.size(), entry.Sends ? 1u : 0u);
        if (entry.Sends) {
            EXPECT_TRUE(SameCommand(commands[0], entry.Id, ui::NotifyClicked));
        }
    }
    // Setting a check box is no click.
    Recorded.Messages.clear();
    ui::SetChecked(dialog, IdManualCheck, true);
    EXPECT_TRUE(ui::IsChecked(dialog, IdManualCheck));
    ui::SetChecked(dialog, IdAutoCheck, false);
    EXPECT_FALSE(ui::IsChecked(dialog, IdAutoCheck));
    EXPECT_TRUE(Recorded.Commands().empty());
}

TEST_F(DialogMessages, TimerFiresUntilTheDialogEnds)
{
    ui::StartTimer(dialog, 10);
    ASSERT_TRUE(PumpFor([] { return Recorded.Count(ui::MessageKind::Timer) >= 3; }));
    ui::EndDialog(dialog, 1);
    const int ticks = Recorded.Count(ui::MessageKind::Timer);
    // The condition never holds, so events are handled for 100 ms, time for about ten more ticks
    // at 10 ms if the timer were still running.
    PumpFor([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(Recorded.Count(ui::MessageKind::Timer), ticks);
}

TEST_F(DialogMessages, InitThatEndsTheDialogKeepsItHidden)
{
    // Stays in force for both dialogs below, each of which therefore ends while it is still being
    // created.
    Recorded.React = [](ui::Dialog* dialog, const ui::Message& message) {
        if (message.Kind == ui::MessageKind::Init)
            ui::EndDialog(dialog, 4);
        return true;
    };
    // The result is set before the modal loop could start waiting, so the call must notice that
    // and return 4 instead of blocking.
    EXPECT_EQ(ui::RunModalDialog(ButtonFirstTemplate, dialog, RecordingProcedure), 4);
    // RunModalDialog gives no handle to look at, so a second dialog is created without a loop to
    // check its ended and hidden state.
    ui::Dialog* ended = testing_ui::CreateDialogForTest(ButtonFirstTemplate, dialog, RecordingProcedure);
    EXPECT_TRUE(testing_ui::HasEnded(ended));
    EXPECT_FALSE(testing_ui::IsVisible(ended));
    testing_ui::DestroyDialogForTest(ended);
}
