// Modal dialogs in nested loops: a modal dialog over a modal dialog, a message box
// inside it, and timers and calls from other threads that go on meanwhile.
#include "TestDialog.h"

#include "platform/ui/Controls.h"
#include "platform/ui/MessageBox.h"

#include <atomic>
#include <thread>

using namespace uitest;
namespace ui = platform::ui;
namespace testing_ui = httpd::test::gui;

namespace {

// About 20 s of 10 ms ticks: a loop that never gets its condition ends the test
// with a failure instead of hanging it.
constexpr int MostTicks = 2000;
constexpr int TickMilliseconds = 10;

const ui::ControlTemplate OuterControls[] = {
    { IdButton, ui::ControlKind::PushButton, "Open", 4, 4, 40, 14, ui::TabStop },
};
const ui::ControlTemplate InnerControls[] = {
    { IdEdit, ui::ControlKind::Edit, "", 4, 4, 80, 12, ui::Border | ui::TabStop },
};
const ui::DialogTemplate OuterTemplate
    = { 10, "Modal Outer", 100, 40, "MS Sans Serif", 8, ui::TitleBar | ui::SystemMenu, OuterControls };
const ui::DialogTemplate InnerTemplate
    = { 11, "Modal Inner", 100, 40, "MS Sans Serif", 8, ui::TitleBar, InnerControls };

// Shared by both procedures, the responder and the test. The worker thread writes only WorkerDone,
// which is why that field alone is atomic; the others belong to the thread that runs the dialogs.
struct ModalState {
    // Set by the Init of the inner dialog and kept after it ends, then used only as a handle to
    // ask about it.
    ui::Dialog* Inner = nullptr;
    int OuterTicks = 0;
    int OuterTicksWhileInnerOpen = 0;
    int InnerTicks = 0;
    int InnerResult = 0;
    bool Asked = false;
    std::string TextFromWorker;
    std::atomic<bool> WorkerDone { false };
    // Must be joined before the state goes out of scope: destroying a std::thread that is still
    // joinable terminates the program.
    std::thread Worker;
    std::vector<testing_ui::MessageBoxRequest> Boxes;
};
// The procedures are plain functions and reach the state through this pointer. It is set before
// the first dialog runs and cleared only after the worker has been joined.
ModalState* State = nullptr;

// Runs on each tick of the inner dialog and asks its question only when the worker is done and
// both dialogs have ticked at least three times with the inner one open. That proves the outer
// timer runs on under a nested loop.
void InnerTick(ui::Dialog* inner)
{
    if (++State->InnerTicks > MostTicks) {
        ui::EndDialog(inner, -2);
        return;
    }
    // The timer goes on while the box is open: it asks once.
    if (State->Asked || !State->WorkerDone || State->InnerTicks < 3 || State->OuterTicksWhileInnerOpen < 3)
        return;
    // Has to come before the box opens: ticks handled inside ShowMessageBox enter this function
    // again and would open a second box.
    State->Asked = true;
    // Read after WorkerDone was seen, and so after the worker's call had returned.
    State->TextFromWorker = testing_ui::ControlText(inner, IdEdit);
    if (ui::ShowMessageBox(inner, "Done?", nullptr, ui::MessageIcon::Question, ui::MessageButtons::YesNo)
        == ui::MessageResult::Yes)
        ui::EndDialog(inner, 5);
}

bool InnerProcedure(ui::Dialog* inner, const ui::Message& message)
{
    switch (message.Kind) {
    case ui::MessageKind::Init:
        // From here on the outer procedure can tell that the inner dialog is open.
        State->Inner = inner;
        ui::StartTimer(inner, TickMilliseconds);
        // A control call from another thread while two modal loops are nested.
        State->Worker = std::thread([inner] {
            ui::SetItemText(inner, IdEdit, "from worker");
            // Set last, so the flag also tells that SetItemText came back while both loops were
            // running.
            State->WorkerDone = true;
        });
        return true;
    case ui::MessageKind::Timer:
        InnerTick(inner);
        return true;
    default:
        return false;
    }
}

bool OuterProcedure(ui::Dialog* outer, const ui::Message& message)
{
    switch (message.Kind) {
    case ui::MessageKind::Init:
        ui::StartTimer(outer, TickMilliseconds);
        return true;
    case ui::MessageKind::Timer:
        // Inner is null until the button was clicked, and ticks after the inner dialog has ended
        // do not count.
        if (State->Inner && !testing_ui::HasEnded(State->Inner))
            ++State->OuterTicksWhileInnerOpen;
        // 4000 ticks, twice the inner limit, so an inner dialog that gets stuck gives up first
        // with -2 and the outer one can still finish normally.
        if (++State->OuterTicks > 2 * MostTicks)
            ui::EndDialog(outer, -3);
        return true;
    case ui::MessageKind::Command:
        if (message.ControlId != IdButton)
            return false;
        // Blocks this handler until the inner dialog ends. Meanwhile the outer timer enters this
        // same procedure again, which is how OuterTicksWhileInnerOpen grows.
        State->InnerResult = ui::RunModalDialog(InnerTemplate, outer, InnerProcedure);
        ui::EndDialog(outer, 9);
        return true;
    default:
        return false;
    }
}

}

// The chain is: the outer dialog appears, its button is clicked, the inner dialog runs, the box is
// answered with Yes, the inner one ends with 5 and then the outer one with 9.
TEST(ModalDialog, ModalOverModalWithAMessageBoxKeepsTimersAndOtherThreadsGoing)
{
    ModalState state;
    State = &state;
    testing_ui::SetMessageBoxResponder([](const testing_ui::MessageBoxRequest& request) {
        State->Boxes.push_back(request);
        return ui::MessageResult::Yes;
    });
    // Registered before the dialog runs, because RunModalDialog does not return until it has
    // ended.
    testing_ui::WhenDialogAppears("Modal Outer", [](ui::Dialog* outer) { testing_ui::ClickControl(outer, IdButton); });

    EXPECT_EQ(ui::RunModalDialog(OuterTemplate, nullptr, OuterProcedure), 9);

    testing_ui::SetMessageBoxResponder(nullptr);
    // If the inner dialog never opened, no thread was started, and joining an empty std::thread
    // throws.
    if (state.Worker.joinable())
        state.Worker.join();
    // Only after the join, since the worker writes through this pointer.
    State = nullptr;
    EXPECT_EQ(state.InnerResult, 5);
    EXPECT_GE(state.OuterTicksWhileInnerOpen, 3);
    EXPECT_EQ(state.TextFromWorker, "from worker");
    ASSERT_EQ(state.Boxes.size(), 1u);
    EXPECT_EQ(state.Boxes[0].Owner, state.Inner);
    EXPECT_EQ(state.Boxes[0].Text, "Done?");
    EXPECT_EQ(state.Boxes[0].Caption, "Error");
    EXPECT_EQ(state.Boxes[0].Icon, ui::MessageIcon::Question);
    EXPECT_EQ(state.Boxes[0].Buttons, ui::MessageButtons::YesNo);
    EXPECT_EQ(state.Boxes[0].Default, ui::MessageResult::Yes);
    // Both windows are gone once their loops returned.
    EXPECT_FALSE(testing_ui::IsVisible(state.Inner));
}

TEST(ModalDialog, RunModalDialogRefusesAnOwnerThatIsGone)
{
    ui::Dialog* owner = testing_ui::CreateDialogForTest(InnerTemplate, nullptr, RecordingProcedure);
    // The pointer is now no more than a handle without a window. The call must return -1 at once
    // and not run the dialog without an owner.
    testing_ui::DestroyDialogForTest(owner);
    EXPECT_EQ(ui::RunModalDialog(InnerTemplate, owner, RecordingProcedure), -1);
}

TEST(ModalDialog, MessageBoxWithoutOwnerHasTheDefaultCaptionOnlyWhenNoneIsGiven)
{
    std::vector<testing_ui::MessageBoxRequest> boxes;
    testing_ui::SetMessageBoxResponder([&](const testing_ui::MessageBoxRequest& request) {
        boxes.push_back(request);
        return ui::MessageResult::Ok;
    });
    EXPECT_EQ(ui::ShowMessageBox(nullptr, "first", nullptr, ui::MessageIcon::Error, ui::MessageButtons::Ok),
        ui::MessageResult::Ok);
    ui::ShowMessageBox(nullptr, "second", "Notice", ui::MessageIcon::Information, ui::MessageButtons::Ok);
    // The responder holds a reference to the local vector, so it is taken away before that vector
    // goes out of scope.
    testing_ui::SetMessageBoxResponder(nullptr);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].Owner, nullptr);
    EXPECT_EQ(boxes[0].Text, "first");
    EXPECT_EQ(boxes[0].Caption, "Error");
    EXPECT_EQ(boxes[0].Icon, ui::MessageIcon::Error);
    EXPECT_EQ(boxes[0].Buttons, ui::MessageButtons::Ok);
    EXPECT_EQ(boxes[1].Caption, "Notice");
    EXPECT_EQ(boxes[1].Icon, ui::MessageIcon::Information);
}

TEST(ModalDialog, MessageBoxReturnsTheButtonThatClosedIt)
{
    struct Case {
        ui::MessageButtons Buttons;
        ui::MessageResult Clicked;
    };
    // YesNo appears with both answers: No shows that the result follows the click and not the
    // default button, which is Yes.
    const Case cases[] = {
        { ui::MessageButtons::YesNo, ui::MessageResult::Yes },
        { ui::MessageButtons::YesNo, ui::MessageResult::No },
        { ui::MessageButtons::Ok, ui::MessageResult::Ok },
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(static_cast<int>(entry.Clicked));
        std::vector<testing_ui::MessageBoxRequest> boxes;
        testing_ui::SetMessageBoxResponder([&](const testing_ui::MessageBoxRequest& request) {
            boxes.push_back(request);
            return entry.Clicked;
        });
        EXPECT_EQ(
            ui::ShowMessageBox(nullptr, "Go on?", "Question", ui::MessageIcon::Question, entry.Buttons), entry.Clicked);
        // The responder refers to the vector and the case of this round, so it must be gone before
        // the next one begins.
        testing_ui::SetMessageBoxResponder(nullptr);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Buttons, entry.Buttons);
        if (entry.Buttons == ui::MessageButtons::YesNo) {
            EXPECT_EQ(boxes[0].Default, ui::MessageResult::Yes);
        }
    }
}
