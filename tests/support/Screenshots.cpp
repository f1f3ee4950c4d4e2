/*
 * Builds a picture's path: "main" becomes "main-xcb.png" when HTTPD_TEST_PLATFORM is xcb, and
 * "main.png" when it is unset or empty.
 */
#include "tests/support/Screenshots.h"

#include <cstdlib>

namespace httpd::test {

std::string ScreenshotPath(const std::string& name)
{
    const char* platform = std::getenv("HTTPD_TEST_PLATFORM");
    std::string suffix = platform && *platform ? std::string("-") + platform : "";
    return std::string(HTTPD_SCREENSHOT_DIR) + "/" + name + suffix + ".png";
}

}
