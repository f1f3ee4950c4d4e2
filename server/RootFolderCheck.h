// Telling the user that the shared folder is missing, so that a server that serves
// nothing but 404 does not look healthy.
#pragma once

// Logs "The local root folder %s does not exist: create it and put in it the files
// to share, or choose another in Configure options." when localRoot (an absolute
// path) is missing or is no folder; logs nothing otherwise. Creates nothing.
void LogIfRootIsMissing(const char* localRoot);
