// Templates become windows: places and sizes from the dialog font's base units, the
// frame's position, texts, states and the first focus.
#include "TestDialog.h"

#include "platform/ui/Controls.h"

#include <cstdio>
#include <fstream>

using namespace uitest;
namespace ui = platform::ui;
namespace testing_ui = platform::ui::testing;

using DialogLayout = OpenDialog;

TEST_F(DialogLayout, EveryControlSitsAtItsTemplateRectangleInPixels)
{
    int baseX = 0, baseY = 0;
    testing_ui::DialogBaseUnits(dialog, &baseX, &baseY);
    ASSERT_GT(baseX, 0);
    ASSERT_GT(baseY, 0);
    for (const ui::ControlTemplate& control : TestTemplate.Controls) {
        SCOPED_TRACE(control.Id);
        testing_ui::Rect place = testing_ui::ControlGeometry(dialog, control.Id);
        EXPECT_EQ(place.X, ToPixels(control.X, baseX, 4));
        EXPECT_EQ(place.Y, ToPixels(control.Y, baseY, 8));
        EXPECT_EQ(place.Width, ToPixels(control.Width, baseX, 4));
        EXPECT_EQ(place.Height, ToPixels(control.Height, baseY, 8));
    }
    testing_ui::Rect frame = testing_ui::WindowGeometry(dialog);
    EXPECT_EQ(frame.X, 0);
    EXPECT_EQ(frame.Y, 0);
    EXPECT_EQ(frame.Width, ToPixels(TestTemplate.Width, baseX, 4));
    EXPECT_EQ(frame.Height, ToPixels(TestTemplate.Height, baseY, 8));
    EXPECT_EQ(testing_ui::WindowTitle(dialog), "Layer Test");
}

TEST_F(DialogLayout, BaseUnitsFollowTheTemplateFontSize)
{
    ui::Dialog* large = testing_ui::CreateDialogForTest(LargeFontTemplate, nullptr, RecordingProcedure);
    int smallX = 0, smallY = 0, largeX = 0, largeY = 0;
    testing_ui::DialogBaseUnits(dialog, &smallX, &smallY);
    testing_ui::DialogBaseUnits(large, &largeX, &largeY);
    // Twice the point size: about twice the base units, whatever the face.
    EXPECT_GE(largeX * 2, smallX * 3);
    EXPECT_GE(largeY * 2, smallY * 3);
    EXPECT_EQ(testing_ui::WindowGeometry(large).Width, ToPixels(LargeFontTemplate.Width, largeX, 4));
    testing_ui::DestroyDialogForTest(large);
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

TEST_F(DialogLayout, ControlsShowTheirTemplateTextAndState)
{
    for (const ui::ControlTemplate& control : TestTemplate.Controls) {
        SCOPED_TRACE(control.Id);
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
