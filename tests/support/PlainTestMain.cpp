// Main of the test programs that need no window.
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    httpd::test::UsePrivateUserFolders();
    return RUN_ALL_TESTS();
}
