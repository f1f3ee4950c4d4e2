// Test code run in a forked child, whose exit code is the result: for code that must
// run as another user or must not change this process.
#pragma once

#include <functional>

namespace httpd::test {

// Runs body in a forked child and returns its exit code (body's result), or -1 when
// it died or did not finish within a minute, after which it is killed.
int RunInChild(const std::function<int()>& body);

}
