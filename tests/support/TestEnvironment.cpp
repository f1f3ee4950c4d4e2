/*
 * Points the XDG variables at temporary folders held in function statics, so they last until the
 * process exits.
 */
#include "tests/support/TestEnvironment.h"

#include "tests/support/TempFolder.h"

#include <cstdlib>

namespace httpd::test {

void UsePrivateUserFolders()
{
    static TempFolder config("config");
    static TempFolder runtime("runtime");
    setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
}

}
