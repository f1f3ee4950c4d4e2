// The controls of the share panel's kinds: QR codes as a phone's camera needs them,
// selectable texts, paths shortened in the middle, greyed buttons, and list entries
// too long for their box.
#include "TestDialog.h"

#include "platform/ui/Controls.h"
#include "tests/support/CommandOutput.h"
#include "tests/support/ui/Theme.h"

#include <cstdlib>
#include <string>
#include <utility>

using namespace uitest;
namespace ui = platform::ui;
namespace testing_ui = httpd::test::gui;

namespace {

enum : int { IdCode = 200, IdSmallCode, IdSelectable, IdElided, IdCopy, IdWrapped };

constexpr ui::ControlTemplate ShareControls[] = {
    { IdCode, ui::ControlKind::QrCode, "", 4, 4, 80, 70, ui::StyleNone },
    { IdSmallCode, ui::ControlKind::QrCode, "", 90, 4, 10, 10, ui::StyleNone },
    { IdSelectable, ui::ControlKind::SelectableText, "", 4, 78, 100, 8, ui::StyleNone },
    { IdElided, ui::ControlKind::Static, "", 4, 88, 60, 8, ui::NoWordWrap | ui::ElideMiddle },
    { IdCopy, ui::ControlKind::PushButton, "Copy", 110, 78, 40, 14, ui::TabStop | ui::Disabled },
    { IdWrapped, ui::ControlKind::SelectableText, "", 4, 100, 100, 16, ui::WrapLines },
};
const ui::DialogTemplate ShareTemplate
    = { 5, "Share Kinds", 160, 120, "MS Sans Serif", 8, ui::TitleBar | ui::SystemMenu, ShareControls };

constexpr std::uint32_t Black = 0xff000000, White = 0xffffffff;
constexpr char Address[] = "http://192.168.77.23:8080/";

class ShareControls : public testing::Test {
protected:
    void SetUp() override
    {
        testing_ui::UseDarkPalette(true);
        dialog = testing_ui::CreateDialogForTest(ShareTemplate, nullptr, RecordingProcedure);
        ASSERT_NE(dialog, nullptr);
    }
    void TearDown() override
    {
        testing_ui::DestroyDialogForTest(dialog);
        testing_ui::UseDarkPalette(false);
    }
    ui::Dialog* dialog = nullptr;
};

// The box around the dark pixels: left, top, right, bottom; all -1 without any.
struct Bounds {
    int Left = -1, Top = -1, Right = -1, Bottom = -1;
};

Bounds DarkBounds(const testing_ui::Picture& picture)
{
    Bounds bounds;
    for (int y = 0; y < picture.Height; ++y) {
        for (int x = 0; x < picture.Width; ++x) {
            if (picture.At(x, y) != Black)
                continue;
            bounds.Left = bounds.Left < 0 ? x : std::min(bounds.Left, x);
            bounds.Right = std::max(bounds.Right, x);
            bounds.Top = bounds.Top < 0 ? y : bounds.Top;
            bounds.Bottom = y;
        }
    }
    return bounds;
}

// What zbarimg reads in the PNG file, one symbol a line; empty when it finds none.
std::string Decode(const std::string& path)
{
    return httpd::test::CommandOutput("zbarimg -q --raw '" + path + "' 2>/dev/null");
}

// The 15 format bits beside the top-left finder pattern, most significant first
// (ISO 18004 7.9): along row 8 from the left, past the timing column, then up
// column 8, past the timing row. Each module is read at its centre.
int FormatBits(const testing_ui::Picture& picture, const Bounds& symbol, int module)
{
    constexpr std::pair<int, int> Places[] = { { 0, 8 }, { 1, 8 }, { 2, 8 }, { 3, 8 }, { 4, 8 }, { 5, 8 }, { 7, 8 },
        { 8, 8 }, { 8, 7 }, { 8, 5 }, { 8, 4 }, { 8, 3 }, { 8, 2 }, { 8, 1 }, { 8, 0 } };
    int bits = 0;
    for (const auto& [column, row] : Places) {
        const int x = symbol.Left + column * module + module / 2, y = symbol.Top + row * module + module / 2;
        bits = bits << 1 | (picture.At(x, y) == Black ? 1 : 0);
    }
    return bits;
}

// The 10 check bits of the format's 5 data bits: the remainder of their division by
// the BCH code's generator x^10 + x^8 + x^5 + x^4 + x^2 + x + 1.
int FormatCheckBits(int data)
{
    int remainder = data;
    for (int i = 0; i < 10; ++i)
        remainder = (remainder << 1) ^ ((remainder >> 9) * 0x537);
    return remainder;
}

}

// Expects a whole symbol in the picture: black modules of at least 3 pixels on a
// white ground with four modules of white on every side, and nothing else, at
// error correction level M.
void ExpectReadableCode(const testing_ui::Picture& picture)
{
    const Bounds symbol = DarkBounds(picture);
    ASSERT_GE(symbol.Left, 0) << "no dark module drawn";
    // The finder pattern in the top-left corner starts with a dark run of 7 modules.
    int run = 0;
    while (symbol.Left + run < picture.Width && picture.At(symbol.Left + run, symbol.Top) == Black)
        ++run;
    ASSERT_EQ(run % 7, 0);
    const int module = run / 7;
    EXPECT_GE(module, static_cast<int>(3 * picture.DevicePixelRatio + 0.999)) << "modules below 3 pixels";
    const int side = symbol.Right - symbol.Left + 1;
    EXPECT_EQ(side, symbol.Bottom - symbol.Top + 1);
    EXPECT_EQ(side % module, 0);
    EXPECT_EQ(side / module % 4, 1) << "a symbol is 21, 25, 29... modules wide";
    const int quiet = 4 * module;
    ASSERT_TRUE(symbol.Left >= quiet && symbol.Top >= quiet && symbol.Right + quiet < picture.Width
        && symbol.Bottom + quiet < picture.Height)
        << "the quiet zone is cut";
    for (int y = symbol.Top - quiet; y <= symbol.Bottom + quiet; ++y) {
        for (int x = symbol.Left - quiet; x <= symbol.Right + quiet; ++x) {
            const bool inside = x >= symbol.Left && x <= symbol.Right && y >= symbol.Top && y <= symbol.Bottom;
            const std::uint32_t pixel = picture.At(x, y);
            ASSERT_TRUE(inside ? pixel == Black || pixel == White : pixel == White) << x << "," << y;
        }
    }
    // Error correction level M: up to about 15% of the modules may be misread.
    const int format = FormatBits(picture, symbol, module) ^ 0x5412;
    ASSERT_EQ(format & 0x3ff, FormatCheckBits(format >> 10)) << "no valid format information: " << format;
    EXPECT_EQ(format >> 13, 0) << "error correction level bits " << (format >> 13) << ", not 00 (M)";
}

TEST_F(ShareControls, QrCodeIsDarkOnWhiteInWholeModulesOfThreePixelsWithItsQuietZone)
{
    // Under a dark palette: the code's colours are its own.
    ui::SetItemText(dialog, IdCode, Address);
    EXPECT_EQ(testing_ui::ControlText(dialog, IdCode), Address);
    ExpectReadableCode(testing_ui::GrabControl(dialog, IdCode));
    // A picture of its own for each scale: the runs at other scales go at the same time.
    const char* scale = std::getenv("QT_SCALE_FACTOR");
    const std::string path
        = std::string(HTTPD_BUILD_DIR) + "/ui-layer-qr-code" + (scale ? std::string("-scale-") + scale : "") + ".png";
    ASSERT_TRUE(testing_ui::SaveControlScreenshot(dialog, IdCode, path));
    EXPECT_EQ(Decode(path), std::string(Address) + "\n") << "zbarimg (zbar-tools) reads " << path;

    ui::SetItemText(dialog, IdCode, "");
    EXPECT_LT(DarkBounds(testing_ui::GrabControl(dialog, IdCode)).Left, 0) << "an empty text shows no code";
}

TEST_F(ShareControls, QrCodeTooBigForItsBoxGrowsAboutTheBoxsCentre)
{
    const testing_ui::Rect before = testing_ui::ControlGeometry(dialog, IdSmallCode);
    ui::SetItemText(dialog, IdSmallCode, Address);
    ExpectReadableCode(testing_ui::GrabControl(dialog, IdSmallCode));
    const testing_ui::Rect after = testing_ui::ControlGeometry(dialog, IdSmallCode);
    EXPECT_LE(std::abs((after.X + after.Width / 2) - (before.X + before.Width / 2)), 1);
    EXPECT_LE(std::abs((after.Y + after.Height / 2) - (before.Y + before.Height / 2)), 1);
}

TEST_F(ShareControls, SelectableTextIsPlainAndTakesTheUsersSelection)
{
    ui::SetItemText(dialog, IdSelectable, "<b>Selectable</b>");
    EXPECT_EQ(testing_ui::ShownText(dialog, IdSelectable), "<b>Selectable</b>");
    EXPECT_EQ(testing_ui::ControlKindOf(dialog, IdSelectable), ui::ControlKind::SelectableText);
    ui::SetItemText(dialog, IdSelectable, "wholewordacrossthewholebox");
    testing_ui::DoubleClickControl(dialog, IdSelectable);
    EXPECT_EQ(testing_ui::SelectedText(dialog, IdSelectable), "wholewordacrossthewholebox");
    // The same text again keeps the selection.
    ui::SetItemText(dialog, IdSelectable, "wholewordacrossthewholebox");
    EXPECT_EQ(testing_ui::SelectedText(dialog, IdSelectable), "wholewordacrossthewholebox");
}

TEST_F(ShareControls, TextOfSeveralLinesShowsALongAddressWholeAndCopiesItWithoutBreaks)
{
    EXPECT_EQ(testing_ui::ControlKindOf(dialog, IdWrapped), ui::ControlKind::SelectableText);
    // Addresses whose key begins with a digit or a letter, past the box's width.
    for (const char* address : { "http://192.168.100.200:65535/5a95uw4kmn/", "http://192.168.1.40:8080/k7m3p9qz2a/",
             "or http://a-long-computer-name.local:8080/7pxdj4b8k5/" }) {
        SCOPED_TRACE(address);
        ui::SetItemText(dialog, IdWrapped, address);
        EXPECT_EQ(testing_ui::ControlText(dialog, IdWrapped), address);
        EXPECT_TRUE(testing_ui::ShowsWholeText(dialog, IdWrapped));
        EXPECT_EQ(testing_ui::CopiedSelection(dialog, IdWrapped), address);
        char read[64];
        ASSERT_GT(ui::GetItemText(dialog, IdWrapped, read, sizeof read), 0u);
        EXPECT_STREQ(read, address);
    }
}

TEST_F(ShareControls, LongPathIsShortenedInTheMiddleWithTheWholeAsItsTooltip)
{
    const std::string path = "/home/ann/documents/holiday pictures/summer of the long walk/wwwroot";
    ui::SetItemText(dialog, IdElided, path.c_str());
    const std::string shown = testing_ui::ShownText(dialog, IdElided);
    EXPECT_EQ(shown.rfind("/home", 0), 0u) << shown;
    EXPECT_NE(shown.find("\u2026"), std::string::npos) << shown;
    EXPECT_EQ(shown.substr(shown.size() - 4), "root") << shown;
    EXPECT_EQ(testing_ui::ControlToolTip(dialog, IdElided), path);
    EXPECT_EQ(testing_ui::ControlText(dialog, IdElided), path);

    ui::SetItemText(dialog, IdElided, "/srv");
    EXPECT_EQ(testing_ui::ShownText(dialog, IdElided), "/srv");
    EXPECT_EQ(testing_ui::ControlToolTip(dialog, IdElided), "");
}

TEST_F(ShareControls, EnableItemGreysAButtonOutAndBack)
{
    EXPECT_FALSE(testing_ui::IsControlEnabled(dialog, IdCopy));
    ui::EnableItem(dialog, IdCopy, true);
    EXPECT_TRUE(testing_ui::IsControlEnabled(dialog, IdCopy));
    testing_ui::ClickControl(dialog, IdCopy);
    ASSERT_EQ(Recorded.Commands().size(), 1u);
    EXPECT_EQ(Recorded.Commands()[0].ControlId, IdCopy);
    ui::EnableItem(dialog, IdCopy, false);
    testing_ui::ClickControl(dialog, IdCopy);
    EXPECT_EQ(Recorded.Commands().size(), 1u);
}

TEST_F(OpenDialog, ListEntryTooLongForItsBoxShowsWholeAsItsTooltip)
{
    const std::string longLine = "The local root folder /home/ann/wwwroot does not exist: create it and put in it "
                                 "the files to share, or choose another in Configure options.";
    ASSERT_EQ(ui::ListAddString(dialog, IdQuietList, "short"), 0);
    ASSERT_EQ(ui::ListAddString(dialog, IdQuietList, longLine.c_str()), 1);
    EXPECT_EQ(testing_ui::ListEntryToolTip(dialog, IdQuietList, 1), longLine);
    EXPECT_EQ(testing_ui::ListEntryToolTip(dialog, IdQuietList, 0), "");
}
