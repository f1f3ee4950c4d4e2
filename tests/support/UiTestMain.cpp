// Main of the test programs that use windows: the UI starts on the offscreen
// platform unless HTTPD_TEST_PLATFORM names another (xcb under Xvfb, for instance).
#include "platform/process/Process.h"
#include "platform/ui/Application.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    httpd::test::UsePrivateUserFolders();
    // As the program does at start: a client that went away is an error result.
    platform::process::IgnoreBrokenPipes();
    const char* platformName = getenv("HTTPD_TEST_PLATFORM");
    setenv("QT_QPA_PLATFORM", platformName && *platformName ? platformName : "offscreen", 1);
    platform::ui::InitializeControls(argc, argv);
    return RUN_ALL_TESTS();
}
