// NoticeFileReceived: the desktop notification of a received file. For now it
// shows nothing; the server's own log line already tells the user.
#include "server/session/WindowNotices.h"

void NoticeFileReceived(const char*, std::uint64_t, const char*) { }
