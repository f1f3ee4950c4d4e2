// Where tests leave pictures of windows for review: the build folder, named after
// what they show and, under another platform than offscreen, after that platform.
#pragma once

#include <string>

namespace httpd::test {

std::string ScreenshotPath(const std::string& name);

}
