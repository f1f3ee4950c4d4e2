// A compact, exact text form of parsed keys and values for comparing in tests:
// "[path]" lines, then "name=type:bytes" lines with the bytes in hex.
#pragma once

#include "platform/registry/RegFile.h"

#include <string>

namespace httpd::test {

std::string DumpRegFile(const platform::registry::RegFile& file);

}
