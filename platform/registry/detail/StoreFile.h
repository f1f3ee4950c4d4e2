// The file that holds the current user's store: where it is, reading it whole, and
// replacing it whole so that no reader ever sees half of a write.
#pragma once

#include "platform/registry/RegFile.h"

#include <string>

namespace platform::registry::detail {

// $XDG_CONFIG_HOME/lintrawen-httpd/user.reg, from the environment as it is now;
// empty when no home folder can be found.
std::string StoreFilePath();

// Reads and parses the store; a missing file (or folder) is an empty store. False
// when the file exists but cannot be read.
bool ReadStoreFile(const std::string& path, RegFile& file);

// Replaces the store atomically with file's text, creating its folder (0700) when
// missing. False when any step failed; the old file is then left as it was.
bool ReplaceStoreFile(const std::string& path, const RegFile& file);

}
