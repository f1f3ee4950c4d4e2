// What the shared folder's line tells: a folder that this user may not open, or that
// a folder on the way bars, is no missing folder, and no ready one either. As root,
// whom no mode stops, the looks run in a child that has become user 65534.
#include "server/routing/RootFolderCheck.h"
#include "tests/support/ChildExit.h"
#include "tests/support/OtherUser.h"
#include "tests/support/UserFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <utility>

// Each path is looked at in a child process of its own, because giving up root cannot be undone in
// the process that runs the remaining tests. The child hands its verdict back as a number, which
// the parent compares with the expected state.
TEST(CheckRootFolder, TellsMissingNotAFolderAndCannotOpenApart)
{
    const httpd::test::OtherUser user = httpd::test::UnprivilegedUser();
    if (const std::string why = httpd::test::WhyCannotRunAs(user); !why.empty())
        GTEST_SKIP() << why;
    const httpd::test::UserFolder base(user, "root-check");
    ASSERT_EQ(base.Problem(), "");
    base.WriteFile("site/index.html", "hello");
    base.WriteFile("file.txt", "not a folder");
    base.WriteFile("barred/site/index.html", "behind a closed folder");
    base.WriteFile("closed/index.html", "in a folder without rights");
    // The modes drop to 0 only once all files are in place: from here on, a user without root's
    // rights can create nothing below either folder.
    ASSERT_EQ(chmod((base / "barred").c_str(), 0), 0);
    ASSERT_EQ(chmod((base / "closed").c_str(), 0), 0);
    struct Case {
        const char* Path;
        RootFolderState Expected;
    };
    // A path that goes on below a plain file counts as Missing, while the file itself is
    // NotAFolder. The folder barred/site has its own rights intact; the closed parent alone makes
    // it CannotOpen.
    const Case cases[] = {
        { "site", RootFolderState::Shareable },
        { "nothing-here", RootFolderState::Missing },
        { "file.txt/below", RootFolderState::Missing },
        { "file.txt", RootFolderState::NotAFolder },
        { "barred/site", RootFolderState::CannotOpen },
        { "closed", RootFolderState::CannotOpen },
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.Path);
        const std::string path = base / entry.Path;
        // The state travels as the child's result, so 100 marks a failed change of user only as
        // long as no RootFolderState has that value.
        const int state = httpd::test::RunInChild([&] {
            if (!httpd::test::BecomeUser(user))
                return 100;
            return static_cast<int>(CheckRootFolder(path.c_str()));
        });
        EXPECT_EQ(state, static_cast<int>(entry.Expected)) << "100: the change of user failed";
    }
    // An empty path touches no folder, so no rights matter and the call can run in the parent.
    EXPECT_EQ(CheckRootFolder(""), RootFolderState::NotSet);
    // Given back, so that the folder can be removed.
    EXPECT_EQ(chmod((base / "barred").c_str(), 0755), 0);
    EXPECT_EQ(chmod((base / "closed").c_str(), 0755), 0);
}

TEST(RootFolderLogLine, SaysWhatIsWrongWithTheRoot)
{
    const std::pair<RootFolderState, std::string> cases[] = {
        { RootFolderState::Shareable, "" },
        { RootFolderState::Missing,
            "The local root folder /home/ann/wwwroot does not exist: create it and put in it the files to share, or "
            "choose another in Configure options." },
        { RootFolderState::NotAFolder,
            "The local root folder /home/ann/wwwroot is not a folder: choose another in Configure options." },
        { RootFolderState::CannotOpen,
            "The local root folder /home/ann/wwwroot cannot be opened: check its permissions, or choose another in "
            "Configure options." },
    };
    // The path is only text here and need not exist. Shareable gives an empty line, as there is
    // nothing to report.
    for (const auto& [state, line] : cases) {
        SCOPED_TRACE(static_cast<int>(state));
        EXPECT_EQ(RootFolderLogLine("/home/ann/wwwroot", state), line);
    }
    EXPECT_EQ(RootFolderLogLine("", RootFolderState::NotSet),
        "No local root folder is set, so nothing is shared: choose one in Configure options.");
}
