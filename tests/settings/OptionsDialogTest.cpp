// The options dialog over the running main window: what it shows, what OK puts in
// memory and in the store, the notices, and what never changes anything.
#include "platform/ui/Controls.h"
#include "resources/DialogTemplates.h"
#include "resources/ResourceIds.h"
#include "settings/OptionsDialogProc.h"
#include "settings/ServerSettings.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TempFolder.h"
#include "tests/support/system/RunningServer.h"
#include "tests/support/ui/EventPump.h"
#include "tests/support/ui/FolderChooserAnswers.h"
#include "tests/support/ui/MessageBoxAnswers.h"
#include "tests/support/ui/Screenshot.h"
#include "tests/support/ui/TemplateArrangement.h"
#include "tests/support/ui/TestDialogs.h"
#include "tests/support/ui/UserInput.h"
#include "tests/support/ui/WindowQueries.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <unistd.h>

using httpd::test::ReadWholeFile;
using httpd::test::RunningServer;
namespace ui = platform::ui;
namespace testing_ui = httpd::test::gui;

namespace {

// Drives the options dialog with simulated input and compares three places: the controls, the
// settings record in memory and the store file. The fixture starts a server window, puts a known
// record in memory, makes sure no store file exists and collects the message boxes the dialog
// raises. A test then opens the dialog, changes controls, ends it with OK or another way and
// destroys it itself. Expected paths rest on XDG_CONFIG_HOME, which must be set, and on the
// current folder. The last test also reads the record from a second thread while OK replaces it.
std::string StorePath()
{
    return std::string(getenv("XDG_CONFIG_HOME")) + "/lintrawen-httpd/user.reg";
}

// Relative paths typed into the dialog are expected in memory below this folder. If getcwd fails
// the result is empty, and those comparisons fail.
std::string CurrentDirectory()
{
    char path[4096];
    return getcwd(path, sizeof path) ? path : "";
}

// Template 103's controls before the folder chooser, which keep their places; ids as
// numbers, so that a renumbered one shows too.
constexpr testing_ui::KeptControl FirstOptionsControls[] = {
    { IdUnaddressed, ui::ControlKind::Static, "Local root folder:", 7, 8, 54, 8 },
    { 1017, ui::ControlKind::Edit, "", 62, 6, 116, 12 },
    { IdUnaddressed, ui::ControlKind::Static, "Listen for connections on port: ", 7, 22, 98, 8 },
    { 1018, ui::ControlKind::Edit, "", 105, 20, 31, 12 },
    { IdUnaddressed, ui::ControlKind::Static, "Socket timeout value:", 7, 36, 70, 8 },
    { 1019, ui::ControlKind::Edit, "", 78, 35, 20, 12 },
    { IdUnaddressed, ui::ControlKind::Static, "seconds", 99, 36, 28, 8 },
    { IdUnaddressed, ui::ControlKind::Static, "Default file:", 7, 51, 36, 8 },
    { 1020, ui::ControlKind::Edit, "", 45, 49, 132, 12 },
    { IdUnaddressed, ui::ControlKind::Static, "Error 404 document:", 7, 65, 65, 8 },
    { 1021, ui::ControlKind::Edit, "", 73, 63, 104, 12 },
    { 1013, ui::ControlKind::CheckBox, "Enable folder listings", 6, 81, 80, 10 },
    { 1014, ui::ControlKind::CheckBox, "Enable Server-Side Includes (SSI) [coming soon]", 6, 92, 169, 10 },
    // OK and Cancel keep their ids, texts, sizes and columns, below the receive
    // folder's row.
    { 1015, ui::ControlKind::PushButton, "OK", 73, 139, 50, 14 },
    { 1016, ui::ControlKind::PushButton, "Cancel", 127, 139, 50, 14 },
    // The folder that receives files, below the earlier controls.
    { 1042, ui::ControlKind::CheckBox, "Let devices on the network send files to this folder:", 6, 106, 190, 10 },
    { 1043, ui::ControlKind::Edit, "", 7, 119, 171, 12 },
    { 1044, ui::ControlKind::PushButton, "Browse...", 182, 118, 40, 14 },
};

// Gives a test its own server window and record. The tests can tell "nothing was stored" from the
// store file simply not existing, because SetUp removes it.
class OptionsDialog : public testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::remove(StorePath());
        ServerSettingsRecord settings = httpd::test::TestSettings("/srv/www");
        settings.ServerPort = 80;
        // Neither 0 nor 1, so that three outcomes can be told apart: the box shows it as ticked,
        // OK turns it into 1, and leaving the dialog without OK keeps the 5.
        settings.EnableDirList = 5;
        std::strcpy(settings.ReceiveFolder, "/srv/inbox");
        // The listener of this window binds a port of its own; the dialog shows 80.
        server = std::make_unique<RunningServer>(httpd::test::TestSettings(root.Path()));
        // Put in after the server is made, so that the tests start from this record whatever
        // settings the server was started with.
        ReplaceServerSettings(settings);
        // Message boxes are answered at once with Ok and kept for the test to look at; nobody is
        // there to close a real one. The function holds a pointer to the fixture, so it must be
        // taken out before the fixture goes.
        testing_ui::SetMessageBoxResponder([this](const testing_ui::MessageBoxRequest& request) {
            boxes.push_back(request);
            return ui::MessageResult::Ok;
        });
    }

    // The responders refer to the fixture or to variables of a finished test, so they are removed
    // first, and then the window is closed.
    void TearDown() override
    {
        testing_ui::SetMessageBoxResponder(nullptr);
        testing_ui::SetFolderChooserResponder(nullptr);
        server.reset();
    }

    // The server's window is the owner. The dialog stays in existence after it has ended, so that
    // its result can still be read; the caller has to pass it to DestroyDialogForTest.
    ui::Dialog* Open()
    {
        return testing_ui::CreateDialogForTest(OptionsDialogTemplate, server->Window(), OptionsDialogProc);
    }

    // Clicks OK and returns whether the dialog ended.
    bool PressOk(ui::Dialog* dialog)
    {
        // The click's consequences are handled before the question is asked. False means that OK
        // was refused and the dialog is still open.
        testing_ui::ClickControl(dialog, IdOptionsOk);
        testing_ui::ProcessEvents();
        return testing_ui::HasEnded(dialog);
    }

    // Declared before the server that serves it, so the folder is also destroyed after it.
    httpd::test::TempFolder root { "options" };
    std::unique_ptr<RunningServer> server;
    // Grows over a whole test, also across several dialogs, unless the test clears it.
    std::vector<testing_ui::MessageBoxRequest> boxes;
};

// The exact store after OK with SetUp's record, not the program's defaults. The port 80 is 0x50
// and the time-out 15 is 0x0f, both as two bytes with the low one first; the listing switch is one
// byte and the receive switch a dword. As the whole file is compared, a new value, another order
// or another byte form written by OK makes a change here necessary.
const char* const StoredDefaults = "REGEDIT4\n\n"
                                   "[HKEY_CURRENT_USER\\Software\\Marrowby Development\\Lintrawen HTTPd]\n"
                                   "\"LocalRoot\"=\"/srv/www\"\n"
                                   "\"ServerPort\"=hex:50,00\n"
                                   "\"SocketTimeout\"=hex:0f,00\n"
                                   "\"DefaultFile\"=\"index.html\"\n"
                                   "\"Error404Document\"=\"\"\n"
                                   "\"EnableDirList\"=hex:01\n"
                                   "\"EnableReceive\"=dword:00000000\n"
                                   "\"ReceiveFolder\"=\"/srv/inbox\"\n\n";

}

TEST_F(OptionsDialog, OpensOverTheMainWindowShowingTheSettingsInMemory)
{
    ui::Dialog* dialog = Open();
    EXPECT_EQ(testing_ui::WindowTitle(dialog), "Configure Options");
    testing_ui::Rect at = testing_ui::WindowGeometry(dialog);
    testing_ui::Rect origin = testing_ui::ClientOrigin(server->Window());
    // The dialog's corner lies on that of the owner's client area, so the place is compared with
    // the window and not with fixed numbers.
    EXPECT_EQ(at.X, origin.X);
    EXPECT_EQ(at.Y, origin.Y);
    EXPECT_EQ(testing_ui::ControlText(dialog, IdLocalRoot), "/srv/www");
    EXPECT_EQ(testing_ui::ControlText(dialog, IdServerPort), "80");
    EXPECT_EQ(testing_ui::ControlText(dialog, IdSocketTimeout), "15");
    EXPECT_EQ(testing_ui::ControlText(dialog, IdDefaultFile), "index.html");
    EXPECT_EQ(testing_ui::ControlText(dialog, IdError404Document), "");
    // The record holds 5 here: a value other than 0 counts as ticked.
    EXPECT_TRUE(ui::IsChecked(dialog, IdEnableDirList));
    EXPECT_FALSE(ui::IsChecked(dialog, IdEnableSsi));
    EXPECT_FALSE(testing_ui::IsControlEnabled(dialog, IdEnableSsi));
    EXPECT_FALSE(ui::IsChecked(dialog, IdEnableReceive));
    EXPECT_EQ(testing_ui::ControlText(dialog, IdReceiveFolder), "/srv/inbox");
    // The limits keep a typed text within its setting: 31 is the longest default file name that a
    // load accepts. Five digits still let 99999 through, which is why OK has to check the port's
    // range itself.
    const std::pair<int, int> limits[] = { { IdLocalRoot, 259 }, { IdServerPort, 5 }, { IdSocketTimeout, 3 },
        { IdDefaultFile, 31 }, { IdError404Document, 259 }, { IdReceiveFolder, 259 } };
    for (const auto& [id, limit] : limits)
        EXPECT_EQ(testing_ui::ControlLimit(dialog, id), limit) << id;
    // The tab order below is expected to begin at this control, so the focus is checked before the
    // keys are sent.
    EXPECT_TRUE(testing_ui::HasFocus(dialog, IdLocalRoot));
    testing_ui::ExpectTemplateArrangement(dialog, OptionsDialogTemplate);
    testing_ui::SaveScreenshot(dialog, httpd::test::ScreenshotPath("options-dialog"));
    // The disabled box is passed over.
    const std::vector<int> tabStops
        = { IdLocalRoot, IdBrowseLocalRoot, IdServerPort, IdSocketTimeout, IdDefaultFile, IdError404Document,
              IdEnableDirList, IdEnableReceive, IdReceiveFolder, IdBrowseReceiveFolder, IdOptionsOk, IdOptionsCancel };
    EXPECT_EQ(testing_ui::TabThroughControls(dialog), tabStops);
    testing_ui::DestroyDialogForTest(dialog);
}

// Needs neither the fixture nor a window, as the template is plain data.
TEST(OptionsDialogTemplate, KeepsItsFirstControls)
{
    // The root's Browse... button is not in the list, so it can be moved without touching this
    // check; a listed control cannot.
    testing_ui::ExpectControlsKept(OptionsDialogTemplate, FirstOptionsControls);
}

TEST_F(OptionsDialog, OkWithoutChangeStoresTheValuesShownAndNoNotice)
{
    ui::Dialog* dialog = Open();
    // The disabled box cannot be changed by a click.
    testing_ui::ClickControl(dialog, IdEnableSsi);
    EXPECT_FALSE(ui::IsChecked(dialog, IdEnableSsi));
    // Ending with OK has to store even when nothing was edited: there was no store file before,
    // and afterwards it holds the values shown.
    ASSERT_TRUE(PressOk(dialog));
    EXPECT_EQ(testing_ui::EndResult(dialog), 1);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(ReadWholeFile(StorePath()), StoredDefaults);
    // The 5 from SetUp has become 1, because the box knows just ticked and not ticked.
    EXPECT_EQ(ReadServerSettings().EnableDirList, 1);
    testing_ui::DestroyDialogForTest(dialog);
}

TEST_F(OptionsDialog, OkKeepsThePrivateLinkThatItDoesNotShow)
{
    // Were the link dropped here, OK would open the share to everyone unseen.
    ServerSettingsRecord settings = ReadServerSettings();
    settings.PrivateLink = 1;
    std::strcpy(settings.LinkKey, "k7m3p9qz2a");
    // Set before the dialog opens, as a user who turned the link on earlier would find it.
    ReplaceServerSettings(settings);
    ui::Dialog* dialog = Open();
    // OK must build on the record in memory. If it filled a fresh one from the controls, the link
    // and its key would be lost, as no control holds them.
    ASSERT_TRUE(PressOk(dialog));
    EXPECT_EQ(ReadServerSettings().PrivateLink, 1);
    EXPECT_STREQ(ReadServerSettings().LinkKey, "k7m3p9qz2a");
    testing_ui::DestroyDialogForTest(dialog);
}

TEST_F(OptionsDialog, ChangedPortShowsTheNoticeOnce)
{
    ui::Dialog* dialog = Open();
    ui::SetItemText(dialog, IdServerPort, "81");
    ASSERT_TRUE(PressOk(dialog));
    ASSERT_EQ(boxes.size(), 1u);
    // The notice belongs to the dialog, so it has to come up while the dialog still exists.
    EXPECT_EQ(boxes[0].Owner, dialog);
    EXPECT_EQ(
        boxes[0].Text, "Your change to the server port will take effect the next time you start Lintrawen HTTPd.");
    EXPECT_EQ(boxes[0].Caption, "Notice");
    EXPECT_EQ(boxes[0].Icon, ui::MessageIcon::Information);
    EXPECT_EQ(boxes[0].Buttons, ui::MessageButtons::Ok);
    // Memory takes the new port at once, although the notice puts its effect off to the next
    // start.
    EXPECT_EQ(ReadServerSettings().ServerPort, 81);
    testing_ui::DestroyDialogForTest(dialog);

    // Opened again it shows 81, and OK without a change says nothing.
    dialog = Open();
    EXPECT_EQ(testing_ui::ControlText(dialog, IdServerPort), "81");
    ASSERT_TRUE(PressOk(dialog));
    // Still the one box from the first OK. The entered port is compared with the one in memory,
    // now 81, and not with the port the server is listening on.
    EXPECT_EQ(boxes.size(), 1u);
    testing_ui::DestroyDialogForTest(dialog);

    // Back to 80 is a change again.
    dialog = Open();
    ui::SetItemText(dialog, IdServerPort, "80");
    ASSERT_TRUE(PressOk(dialog));
    // The count runs on from the first notice, so 2 means exactly one more box.
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(ReadServerSettings().ServerPort, 80);
    testing_ui::DestroyDialogForTest(dialog);
}

TEST_F(OptionsDialog, PortOutsideTheRangeIsRefused)
{
    // The values lie at both ends of the range and beyond. Cut to 16 bits, 65536 would become 0
    // and 99999 would become 99999 - 65536 = 34463, a port that looks valid; the check must
    // therefore see the full number.
    for (const char* port : { "0", "", "65536", "99999" }) {
        SCOPED_TRACE(port);
        // The rounds share the fixture, and the check below expects a single box in each.
        boxes.clear();
        ui::Dialog* dialog = Open();
        ui::SetItemText(dialog, IdServerPort, port);
        // A second, valid change shows that a refusal holds for the whole dialog: this name must
        // not reach memory or the store either.
        ui::SetItemText(dialog, IdDefaultFile, "changed.html");
        EXPECT_FALSE(PressOk(dialog));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Owner, dialog);
        EXPECT_EQ(boxes[0].Text, "Please enter a port from 1 to 65535.");
        EXPECT_EQ(boxes[0].Caption, "Configure Options");
        EXPECT_EQ(boxes[0].Icon, ui::MessageIcon::Information);
        EXPECT_STREQ(ReadServerSettings().DefaultFile, "index.html");
        EXPECT_FALSE(std::filesystem::exists(StorePath()));
        // The dialog is still open here, as OK was refused, and would otherwise stay into the next
        // round.
        testing_ui::DestroyDialogForTest(dialog);
    }
}

TEST_F(OptionsDialog, RootSeparatorsAndRelativePaths)
{
    const std::string cwd = CurrentDirectory();
    struct Case {
        const char* Entered;
        std::string Stored, InMemory;
    };
    // One separator at the end is dropped, no more: "/srv/site//" becomes "/srv/site/". A lone "/"
    // stays, since without it the root folder would turn into an empty setting. The store keeps a
    // relative path as typed, so that it follows the folder the program is started from, while
    // memory holds it made absolute.
    const Case cases[] = {
        { "/srv/site/", "/srv/site", "/srv/site" },
        { "/srv/site//", "/srv/site/", "/srv/site/" },
        { "/", "/", "/" },
        { "", "", "" },
        { "site", "site", cwd + "/site" },
        { "site/", "site", cwd + "/site" },
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.Entered);
        ui::Dialog* dialog = Open();
        ui::SetItemText(dialog, IdLocalRoot, entry.Entered);
        ui::SetItemText(dialog, IdError404Document, "errors/404.html");
        ASSERT_TRUE(PressOk(dialog));
        // The search takes in the name, both quotes and the line end, so "site" is not found
        // inside "/srv/site".
        EXPECT_NE(ReadWholeFile(StorePath()).find("\"LocalRoot\"=\"" + entry.Stored + "\"\n"), std::string::npos);
        EXPECT_NE(ReadWholeFile(StorePath()).find("\"Error404Document\"=\"errors/404.html\"\n"), std::string::npos);
        EXPECT_EQ(ReadServerSettings().LocalRoot, entry.InMemory);
        EXPECT_EQ(ReadServerSettings().Error404Document, cwd + "/errors/404.html");
        testing_ui::DestroyDialogForTest(dialog);
    }
}

TEST_F(OptionsDialog, BrowseOpensAtTheBoxsFolderAndOkStoresTheChosenOne)
{
    httpd::test::TempFolder folders("browse");
    std::filesystem::create_directories(folders / "photos");
    std::filesystem::create_directories(folders / "films");
    std::vector<testing_ui::FolderChooserRequest> asked;
    // Stands in for the user's choice: it notes what the chooser was asked and returns "films". It
    // refers to variables of this test, which is why TearDown removes it before another test runs.
    testing_ui::SetFolderChooserResponder([&](const testing_ui::FolderChooserRequest& request) {
        asked.push_back(request);
        return std::optional<std::string>(folders / "films");
    });
    ui::Dialog* dialog = Open();
    // Differs from the root in memory, so the check of OpenedAt shows that the chooser starts from
    // the box's text.
    ui::SetItemText(dialog, IdLocalRoot, (folders / "photos").c_str());
    testing_ui::ClickControl(dialog, IdBrowseLocalRoot);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Caption, "Choose the Local Root Folder");
    EXPECT_EQ(asked[0].OpenedAt, folders / "photos");
    EXPECT_EQ(testing_ui::ControlText(dialog, IdLocalRoot), folders / "films");
    // Choosing a folder fills the box and nothing more; memory and store change with OK.
    EXPECT_FALSE(testing_ui::HasEnded(dialog));
    ASSERT_TRUE(PressOk(dialog));
    EXPECT_EQ(ReadServerSettings().LocalRoot, folders / "films");
    EXPECT_NE(ReadWholeFile(StorePath()).find("\"LocalRoot\"=\"" + folders / "films" + "\"\n"), std::string::npos);
    testing_ui::DestroyDialogForTest(dialog);
}

// The receive folder goes as the root does: stored as entered without a trailing
// separator, absolute in memory, and chosen with its own Browse....
TEST_F(OptionsDialog, ReceivingOnWithItsFolderTypedOrChosen)
{
    const std::string cwd = CurrentDirectory();
    ui::Dialog* dialog = Open();
    // The box starts unticked, so a click turns receiving on.
    testing_ui::ClickControl(dialog, IdEnableReceive);
    ui::SetItemText(dialog, IdReceiveFolder, "inbox/");
    ASSERT_TRUE(PressOk(dialog));
    EXPECT_EQ(ReadServerSettings().EnableReceive, 1);
    EXPECT_EQ(ReadServerSettings().ReceiveFolder, cwd + "/inbox");
    std::string store = ReadWholeFile(StorePath());
    // Both values are searched as one text, which also fixes their order in the store. The
    // separator typed at the end is gone, and the path is still relative.
    EXPECT_NE(store.find("\"EnableReceive\"=dword:00000001\n\"ReceiveFolder\"=\"inbox\"\n"), std::string::npos)
        << store;
    testing_ui::DestroyDialogForTest(dialog);

    httpd::test::TempFolder folders("browse");
    std::filesystem::create_directories(folders / "drop");
    std::vector<testing_ui::FolderChooserRequest> asked;
    testing_ui::SetFolderChooserResponder([&](const testing_ui::FolderChooserRequest& request) {
        asked.push_back(request);
        return std::optional<std::string>(folders / "drop");
    });
    dialog = Open();
    // The second dialog is filled from memory, where the first OK has left receiving on.
    EXPECT_TRUE(ui::IsChecked(dialog, IdEnableReceive));
    ui::SetItemText(dialog, IdReceiveFolder, folders.Path().c_str());
    testing_ui::ClickControl(dialog, IdBrowseReceiveFolder);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Caption, "Choose the Folder for Received Files");
    EXPECT_EQ(asked[0].OpenedAt, folders.Path());
    EXPECT_EQ(testing_ui::ControlText(dialog, IdReceiveFolder), folders / "drop");
    // The root's box is not touched by the other Browse....
    EXPECT_EQ(testing_ui::ControlText(dialog, IdLocalRoot), "/srv/www");
    ui::SetChecked(dialog, IdEnableReceive, false);
    ASSERT_TRUE(PressOk(dialog));
    EXPECT_EQ(ReadServerSettings().EnableReceive, 0);
    // Turning receiving off keeps the chosen folder for the next time it is turned on.
    EXPECT_EQ(ReadServerSettings().ReceiveFolder, folders / "drop");
    EXPECT_NE(ReadWholeFile(StorePath()).find("\"EnableReceive\"=dword:00000000\n"), std::string::npos);
    testing_ui::DestroyDialogForTest(dialog);
}

TEST_F(OptionsDialog, BrowseOfAMissingFolderOpensAboveItAndCancelLeavesTheBox)
{
    httpd::test::TempFolder folders("browse");
    std::vector<testing_ui::FolderChooserRequest> asked;
    testing_ui::SetFolderChooserResponder([&](const testing_ui::FolderChooserRequest& request) {
        asked.push_back(request);
        // No value stands for a chooser that was cancelled.
        return std::nullopt;
    });
    ui::Dialog* dialog = Open();
    // A first start's root: not made yet, two levels down.
    const std::string missing = folders / "wwwroot/site";
    ui::SetItemText(dialog, IdLocalRoot, missing.c_str());
    testing_ui::ClickControl(dialog, IdBrowseLocalRoot);
    ASSERT_EQ(asked.size(), 1u);
    // Neither "wwwroot/site" nor "wwwroot" exists, so the search goes up two levels to the first
    // folder that does.
    EXPECT_EQ(asked[0].OpenedAt, folders.Path());
    // The text of the missing folder stays as typed; it is not replaced by the folder the chooser
    // opened at.
    EXPECT_EQ(testing_ui::ControlText(dialog, IdLocalRoot), missing);
    testing_ui::ClickControl(dialog, IdOptionsCancel);
    EXPECT_STREQ(ReadServerSettings().LocalRoot, "/srv/www");
    EXPECT_FALSE(std::filesystem::exists(StorePath()));
    testing_ui::DestroyDialogForTest(dialog);
}

// A chosen folder whose path does not fit the setting is not cut to another folder:
// a box says why and the text stays. Two folders of 75 Cyrillic letters are 300
// bytes, though 150 letters.
TEST_F(OptionsDialog, BrowseOfAFolderWithATooLongPathSaysSoAndLeavesTheBox)
{
    httpd::test::TempFolder folders("browse");
    std::string name;
    // A letter takes two bytes, so one folder name has 150 bytes, which the file system accepts.
    // The two together pass 259 bytes before the folder above them is counted.
    for (int i = 0; i < 75; ++i)
        name += "\xD0\x96";
    const std::string deep = folders / (name + "/" + name);
    ASSERT_TRUE(std::filesystem::create_directories(deep));
    testing_ui::SetFolderChooserResponder(
        [&](const testing_ui::FolderChooserRequest&) { return std::optional<std::string>(deep); });
    ui::Dialog* dialog = Open();
    // A short path that fits, so that it can be told afterwards whether the box was touched.
    ui::SetItemText(dialog, IdLocalRoot, folders.Path().c_str());
    testing_ui::ClickControl(dialog, IdBrowseLocalRoot);
    ASSERT_EQ(boxes.size(), 1u);
    // The box names the limit in bytes, since a count of letters would seem to fit.
    EXPECT_NE(boxes[0].Text.find("longer than 259 bytes"), std::string::npos) << boxes[0].Text;
    EXPECT_EQ(boxes[0].Icon, ui::MessageIcon::Information);
    // Neither the long path nor a cut piece of it has been put in.
    EXPECT_EQ(testing_ui::ControlText(dialog, IdLocalRoot), folders.Path());
    testing_ui::DestroyDialogForTest(dialog);
}

TEST_F(OptionsDialog, CancelCloseAndEscapeChangeNothing)
{
    enum class Way { Cancel, Close, Escape };
    for (Way way : { Way::Cancel, Way::Close, Way::Escape }) {
        SCOPED_TRACE(static_cast<int>(way));
        ui::Dialog* dialog = Open();
        // Text, number and both kinds of switch are changed, so a value taken over by mistake
        // would show in one of the checks below.
        ui::SetItemText(dialog, IdLocalRoot, "/elsewhere");
        ui::SetItemText(dialog, IdServerPort, "8080");
        ui::SetChecked(dialog, IdEnableDirList, false);
        ui::SetChecked(dialog, IdEnableReceive, true);
        if (way == Way::Cancel)
            testing_ui::ClickControl(dialog, IdOptionsCancel);
        else if (way == Way::Close)
            testing_ui::RequestClose(dialog);
        else
            testing_ui::PressKey(dialog, testing_ui::Key::Escape);
        testing_ui::ProcessEvents();
        // Escape leaves the dialog open; Cancel and closing the window end it, both with the
        // result 2, where OK gives 1.
        EXPECT_EQ(testing_ui::HasEnded(dialog), way != Way::Escape);
        if (way != Way::Escape) {
            EXPECT_EQ(testing_ui::EndResult(dialog), 2);
        }
        EXPECT_STREQ(ReadServerSettings().LocalRoot, "/srv/www");
        EXPECT_EQ(ReadServerSettings().ServerPort, 80);
        // Still 5 and not 1: without OK even the tidying of the switch does not happen.
        EXPECT_EQ(ReadServerSettings().EnableDirList, 5);
        EXPECT_EQ(ReadServerSettings().EnableReceive, 0);
        EXPECT_FALSE(std::filesystem::exists(StorePath()));
        EXPECT_TRUE(boxes.empty());
        testing_ui::DestroyDialogForTest(dialog);
    }
}

TEST_F(OptionsDialog, StoreThatCannotBeWrittenIsReported)
{
    // A configuration folder below a regular file can never be created.
    const std::string previous = getenv("XDG_CONFIG_HOME");
    httpd::test::TempFolder blocked("blocked");
    blocked.WriteFile("file", "");
    // The store's folder would now have to be made below "file", which is not a folder, so saving
    // fails whatever rights the test runs with.
    setenv("XDG_CONFIG_HOME", (blocked / "file").c_str(), 1);
    ui::Dialog* dialog = Open();
    ui::SetItemText(dialog, IdDefaultFile, "home.html");
    // An EXPECT and not an ASSERT: a failure must not leave the test before the next line has put
    // the variable back. The dialog ends although saving failed.
    EXPECT_TRUE(PressOk(dialog));
    // Put back before the ASSERT below, which could end the test and leave later ones with the
    // blocked path.
    setenv("XDG_CONFIG_HOME", previous.c_str(), 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "Your settings could not be saved. They apply until Lintrawen HTTPd is shut down.");
    EXPECT_EQ(boxes[0].Caption, "Configure Options");
    EXPECT_EQ(boxes[0].Icon, ui::MessageIcon::Error);
    EXPECT_EQ(boxes[0].Buttons, ui::MessageButtons::Ok);
    // In memory the new value applies all the same.
    EXPECT_STREQ(ReadServerSettings().DefaultFile, "home.html");
    testing_ui::DestroyDialogForTest(dialog);
}

TEST_F(OptionsDialog, ReadersSeeWholeOldOrWholeNewValues)
{
    // The two roots differ in length and letters, so a mix of both, or one with the other's tail,
    // equals neither.
    const std::string rootA = "/" + std::string(200, 'a'), rootB = "/" + std::string(150, 'b');
    std::atomic<bool> stop { false };
    std::atomic<int> torn { 0 }, reads { 0 };
    std::thread reader([&] {
        while (!stop) {
            // Takes a copy of the record, and the checks then work on that copy while the other
            // thread goes on replacing the settings.
            ServerSettingsRecord seen = ReadServerSettings();
            std::string root = seen.LocalRoot, file = seen.DefaultFile;
            // A field may hold its value from SetUp or one of the two that the rounds enter. The
            // fields are judged one by one, each against its own three values.
            bool wholeRoot = root == "/srv/www" || root == rootA || root == rootB;
            bool wholeFile = file == "index.html" || file == "a.html" || file == "bbbbbbbbbbbbbbbbbbbbbbbbb.html";
            bool wholePort = seen.ServerPort == 80 || seen.ServerPort == 1111 || seen.ServerPort == 2222;
            // The condition adds 1 for a record with a value that is not whole and 0 otherwise.
            torn += !(wholeRoot && wholeFile && wholePort);
            ++reads;
        }
    });
    // Even rounds enter the first set of values and odd ones the second, so the port changes each
    // time and its notice comes up; the fixture's responder answers it, and OK can go on.
    for (int round = 0; round < 100; ++round) {
        bool a = round % 2 == 0;
        ui::Dialog* dialog = Open();
        ui::SetItemText(dialog, IdLocalRoot, (a ? rootA : rootB).c_str());
        ui::SetItemText(dialog, IdDefaultFile, a ? "a.html" : "bbbbbbbbbbbbbbbbbbbbbbbbb.html");
        ui::SetItemText(dialog, IdServerPort, a ? "1111" : "2222");
        ASSERT_TRUE(PressOk(dialog));
        testing_ui::DestroyDialogForTest(dialog);
    }
    // Must come before join, as the reader loops until it sees the flag.
    stop = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    // No torn records would mean nothing if the reader had never run.
    EXPECT_GT(reads.load(), 0);
}
