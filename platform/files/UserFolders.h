// The user's own folders as the desktop names them, and whether this user may add
// files to a folder.
#pragma once

#include <string>

namespace platform::files {

// The user's download folder as xdg-user-dirs names it (XDG_DOWNLOAD_DIR in
// $XDG_CONFIG_HOME/user-dirs.dirs, $HOME expanded), else ~/Downloads; absolute, in
// the file system's bytes. It need not exist. Any thread; reads the file each call.
std::string UserDownloadFolder();

// Whether this user may create entries in the folder at path (its write and search
// rights, as the system itself decides them, read-only mounts included).
bool CanAddToFolder(const char* path);

}
