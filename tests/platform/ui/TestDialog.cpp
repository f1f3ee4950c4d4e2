/*
 * Supplies the dialogs that the UI layer's tests open and the procedure that logs their messages.
 * SetUp empties the global Recorded and opens TestTemplate with RecordingProcedure, which appends
 * each message it gets to Recorded.Messages; Count and Commands then filter that log. TearDown
 * destroys the dialog before it empties the recorder, so messages sent by the destruction don't
 * reach the next test.
 */
#include "TestDialog.h"

namespace uitest {

using namespace platform::ui;

namespace {

constexpr unsigned ListStyle = Border | VerticalScrollAlways | NotifySelection | NoIntegralHeight | TabStop;

// Three templates lay out this one table, so a moved control or a changed text reaches the tests
// of each. The controls have to fit in 220 by 96; the furthest now end at 212 and 90.
constexpr ControlTemplate TestControls[] = {
    { IdGroup, ControlKind::GroupBox, "Group", 4, 2, 120, 60, StyleNone },
    { IdList, ControlKind::ListBox, "", 9, 11, 60, 44, ListStyle },
    { IdQuietList, ControlKind::ListBox, "", 72, 11, 48, 44, ListStyle | NoSelection },
    { IdEdit, ControlKind::Edit, "start", 130, 4, 80, 12, Border | AutoHorizontalScroll | TabStop },
    { IdNumber, ControlKind::Edit, "", 130, 20, 30, 12, Border | DigitsOnly | CenterText | TabStop },
    { IdReadOnly, ControlKind::Edit, "fixed", 130, 36, 80, 12, Border | ReadOnly | TabStop },
    { IdLabel, ControlKind::Static, "Label text", 130, 52, 40, 8, StyleNone },
    { IdRightLabel, ControlKind::Static, "0", 172, 52, 20, 8, RightAligned | NoWordWrap },
    { IdProgress, ControlKind::ProgressBar, "", 4, 66, 120, 10, Border },
    { IdButton, ControlKind::PushButton, "Press", 130, 64, 40, 14, TabStop },
    { IdOtherButton, ControlKind::PushButton, "Other", 172, 64, 40, 14, TabStop },
    { IdAutoCheck, ControlKind::CheckBox, "Auto", 4, 80, 60, 10, AutoCheck | TabStop },
    { IdManualCheck, ControlKind::CheckBox, "Manual", 66, 80, 60, 10, TabStop },
    { IdDisabledCheck, ControlKind::CheckBox, "Off", 130, 80, 60, 10, AutoCheck | TabStop | Disabled },
};

// The button comes before the edit and so is the first tab stop, whereas in TestControls that is a
// list.
constexpr ControlTemplate ButtonFirstControls[] = {
    { IdButton, ControlKind::PushButton, "Press", 4, 4, 40, 14, TabStop },
    { IdEdit, ControlKind::Edit, "", 4, 22, 80, 12, Border | TabStop },
};

}

const DialogTemplate TestTemplate
    = { 1, "Layer Test", 220, 96, "MS Sans Serif", 8, TitleBar | SystemMenu | MinimizeBox, TestControls };
const DialogTemplate FixedFontTemplate
    = { 2, "Layer Test Fixed", 220, 96, "DejaVu Sans Mono", 8, TitleBar | SystemMenu | MinimizeBox, TestControls };
const DialogTemplate LargeFixedFontTemplate = { 4, "Layer Test Fixed Large", 220, 96, "DejaVu Sans Mono", 16,
    TitleBar | SystemMenu | MinimizeBox, TestControls };
const DialogTemplate ButtonFirstTemplate
    = { 3, "Layer Test Buttons", 90, 40, "MS Sans Serif", 8, TitleBar | DialogFrame, ButtonFirstControls };

Recorder Recorded;

int Recorder::Count(MessageKind kind) const
{
    int count = 0;
    for (const Message& message : Messages)
        count += message.Kind == kind;
    return count;
}

// Returns copies, so messages that arrive later don't change a result already taken.
std::vector<Message> Recorder::Commands() const
{
    std::vector<Message> commands;
    for (const Message& message : Messages) {
        if (message.Kind == MessageKind::Command)
            commands.push_back(message);
    }
    return commands;
}

bool RecordingProcedure(Dialog* dialog, const Message& message)
{
    // Logged before React runs, so React finds its own message in the log, and messages it sets
    // off in turn come after it.
    Recorded.Messages.push_back(message);
    return Recorded.React ? Recorded.React(dialog, message) : true;
}

void OpenDialog::SetUp()
{
    // Emptied before the dialog is created, so that messages sent during creation stay in the log
    // for the test.
    Recorded = Recorder {};
    dialog = httpd::test::gui::CreateDialogForTest(TestTemplate, nullptr, RecordingProcedure);
    // A fatal failure in SetUp keeps the test body from running with a null dialog.
    ASSERT_NE(dialog, nullptr);
}

void OpenDialog::TearDown()
{
    httpd::test::gui::DestroyDialogForTest(dialog);
    Recorded = Recorder {};
}

bool PumpFor(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    return httpd::test::gui::PumpUntil(done, limit);
}

}
