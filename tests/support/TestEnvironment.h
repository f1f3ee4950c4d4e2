// Gives the test process its own configuration and runtime folders, so that no test
// touches a real user's store or another test's rendezvous.
#pragma once

namespace httpd::test {

void UsePrivateUserFolders();

}
