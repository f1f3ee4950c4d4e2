// Templates become windows: places and sizes in pixels of the dialog font, the
// frame's position, kinds, texts, states, the first focus and the Tab order.
#include "TestDialog.h"

#include "platform/ui/Controls.h"
#include "tests/support/ui/TemplateArrangement.h"

#include <gtest/gtest-spi.h>

#include <cstdio>
#include <fstream>
#include <vector>

using namespace uitest;
namespace ui = platform::ui;
namespace testing_ui = httpd::test::gui;

using DialogLayout = OpenDialog;

namespace {

struct Placed {
    int Id;
    testing_ui::Rect Pixels;
};

struct Layout {
    const ui::DialogTemplate* Template;
    int Width, Height;
    std::vector<Placed> Controls;
};

// DejaVu Sans Mono on the 96 dpi screen of the test platform. At 8 pt a letter is
// 6.61 px wide (344 px for the 52 Latin letters) and a line 13 px high, so the
// base units are 7 px across and 13 px down; at 16 pt a letter is 12.64 px (657
// px) and a line 25 px, so 13 and 25 px. A dialog unit is a quarter of the first
// and an eighth of the second, with halves rounded up: at 8 pt x = 9 units is
// 15.75 px, shown at 16, and y = 2 units is 3.25 px, shown at 3.
const Layout Layouts[] = {
    { &FixedFontTemplate, 385, 156,
        {
            { IdGroup, { 7, 3, 210, 98 } },
            { IdList, { 16, 18, 105, 72 } },
            { IdQuietList, { 126, 18, 84, 72 } },
            { IdEdit, { 228, 7, 140, 20 } },
            { IdNumber, { 228, 33, 53, 20 } },
            { IdReadOnly, { 228, 59, 140, 20 } },
            { IdLabel, { 228, 85, 70, 13 } },
            { IdRightLabel, { 301, 85, 35, 13 } },
            { IdProgress, { 7, 107, 210, 16 } },
            { IdButton, { 228, 104, 70, 23 } },
            { IdOtherButton, { 301, 104, 70, 23 } },
            { IdAutoCheck, { 7, 130, 105, 16 } },
            { IdManualCheck, { 116, 130, 105, 16 } },
            { IdDisabledCheck, { 228, 130, 105, 16 } },
        } },
    { &LargeFixedFontTemplate, 715, 300,
        {
            { IdGroup, { 13, 6, 390, 188 } },
            { IdList, { 29, 34, 195, 138 } },
            { IdEdit, { 423, 13, 260, 38 } },
            { IdNumber, { 423, 63, 98, 38 } },
            { IdRightLabel, { 559, 163, 65, 25 } },
            { IdProgress, { 13, 206, 390, 31 } },
            { IdManualCheck, { 215, 250, 195, 31 } },
        } },
};

}

TEST_F(DialogLayout, ControlsAndWindowTakeThePixelsOfTheirDialogUnitsInTheTemplateFont)
{
    for (const Layout& layout : Layouts) {
        SCOPED_TRACE(layout.Template->Caption);
        ui::Dialog* fixed = testing_ui::CreateDialogForTest(*layout.Template, nullptr, RecordingProcedure);
        ASSERT_NE(fixed, nullptr);
        for (const Placed& control : layout.Controls) {
            SCOPED_TRACE(control.Id);
            const testing_ui::Rect place = testing_ui::ControlGeometry(fixed, control.Id);
            EXPECT_EQ(place.X, control.Pixels.X);
            EXPECT_EQ(place.Y, control.Pixels.Y);
            EXPECT_EQ(place.Width, control.Pixels.Width);
            EXPECT_EQ(place.Height, control.Pixels.Height);
        }
        // An ownerless dialog opens at the top-left corner of the screen.
        const testing_ui::Rect frame = testing_ui::WindowGeometry(fixed);
        EXPECT_EQ(frame.X, 0);
        EXPECT_EQ(frame.Y, 0);
        EXPECT_EQ(frame.Width, layout.Width);
        EXPECT_EQ(frame.Height, layout.Height);
        testing_ui::DestroyDialogForTest(fixed);
    }
}

TEST_F(DialogLayout, ArrangementCheckPassesItsOwnTemplateAndFailsAnother)
{
    testing_ui::ExpectTemplateArrangement(dialog, TestTemplate);
    // The same ids arranged otherwise: there the button sits above the edit.
    EXPECT_NONFATAL_FAILURE(testing_ui::ExpectTemplateArrangement(dialog, ButtonFirstTemplate), "y of controls");
}

TEST_F(DialogLayout, OwnedDialogOpensAtTheOwnersClientOrigin)
{
    ui::Dialog* owned = testing_ui::CreateDialogForTest(ButtonFirstTemplate, dialog, RecordingProcedure);
    ASSERT_NE(owned, nullptr);
    testing_ui::Rect frame = testing_ui::WindowGeometry(owned);
    testing_ui::Rect origin = testing_ui::ClientOrigin(dialog);
    EXPECT_EQ(frame.X, origin.X);
    EXPECT_EQ(frame.Y, origin.Y);
    EXPECT_TRUE(testing_ui::IsVisible(owned));
    testing_ui::DestroyDialogForTest(owned);
    EXPECT_FALSE(testing_ui::IsVisible(owned));
    EXPECT_TRUE(testing_ui::IsVisible(dialog));
}

TEST_F(DialogLayout, DestroyingTheOwnerEndsTheOwnedDialogsHandleToo)
{
    ui::Dialog* owned = testing_ui::CreateDialogForTest(ButtonFirstTemplate, dialog, RecordingProcedure);
    ASSERT_NE(owned, nullptr);
    ui::SetItemText(owned, IdEdit, "before");
    ASSERT_EQ(testing_ui::ControlText(owned, IdEdit), "before");
    testing_ui::DestroyDialogForTest(dialog);
    dialog = nullptr;
    // The owned window went with its owner; its handle now names nothing.
    EXPECT_FALSE(testing_ui::IsVisible(owned));
    char buffer[16] = "untouched";
    EXPECT_EQ(ui::GetItemText(owned, IdEdit, buffer, sizeof buffer), 0u);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(testing_ui::ControlText(owned, IdEdit), "");
    testing_ui::DestroyDialogForTest(owned);
}

TEST_F(DialogLayout, ControlsShowTheirTemplateKindTextAndState)
{
    EXPECT_EQ(testing_ui::WindowTitle(dialog), "Layer Test");
    for (const ui::ControlTemplate& control : TestTemplate.Controls) {
        SCOPED_TRACE(control.Id);
        EXPECT_EQ(testing_ui::ControlKindOf(dialog, control.Id), control.Kind);
        if (control.Kind != ui::ControlKind::ListBox && control.Kind != ui::ControlKind::ProgressBar) {
            EXPECT_EQ(testing_ui::ControlText(dialog, control.Id), control.Text);
        }
        EXPECT_EQ(testing_ui::IsControlEnabled(dialog, control.Id), !(control.Style & ui::Disabled));
        // Init said yes: the focus went to the first control with a tab stop.
        EXPECT_EQ(testing_ui::HasFocus(dialog, control.Id), control.Id == IdList);
    }
    EXPECT_EQ(testing_ui::ProgressPosition(dialog, IdProgress), 0);
    EXPECT_TRUE(testing_ui::IsVisible(dialog));
    ASSERT_EQ(Recorded.Messages.size(), 1u);
    EXPECT_EQ(Recorded.Messages[0].Kind, ui::MessageKind::Init);
}

TEST_F(DialogLayout, TabVisitsTheEnabledTabStopsInTemplateOrder)
{
    // Group box, labels and progress bar take no focus; the disabled box is passed.
    const std::vector<int> expected
        = { IdList, IdQuietList, IdEdit, IdNumber, IdReadOnly, IdButton, IdOtherButton, IdAutoCheck, IdManualCheck };
    EXPECT_EQ(testing_ui::TabThroughControls(dialog), expected);
    EXPECT_TRUE(testing_ui::HasFocus(dialog, IdList));
    EXPECT_TRUE(Recorded.Commands().empty());
}

TEST_F(DialogLayout, IconFromXpmLines)
{
    static const char* const Xpm[] = { "2 2 2 1", "a c #ff0000", "b c #0000ff", "ab", "ba" };
    EXPECT_FALSE(testing_ui::HasIcon(dialog));
    ui::SetWindowIcon(dialog, ui::IconImage { Xpm });
    EXPECT_TRUE(testing_ui::HasIcon(dialog));
}

TEST_F(DialogLayout, ScreenshotIsAPngFile)
{
    const std::string path = std::string(HTTPD_BUILD_DIR) + "/ui-layer-test-dialog.png";
    std::remove(path.c_str());
    ASSERT_TRUE(testing_ui::SaveScreenshot(dialog, path));
    std::ifstream file(path, std::ios::binary);
    char signature[8] = {};
    file.read(signature, sizeof signature);
    EXPECT_EQ(std::string(signature, sizeof signature), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_FALSE(testing_ui::SaveScreenshot(dialog, "/nonexistent-folder/shot.png"));
}
