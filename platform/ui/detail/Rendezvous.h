// The single-instance rendezvous: a Unix-domain socket per window title in a
// folder that only this user can reach.
#pragma once

#include <string>

namespace platform::ui::detail {

class DialogWindow;

// The one request a second start makes of the first, and the answer it gets.
constexpr char ShowRequest[] = "show-normal-and-bring-to-front\n";
constexpr char ShowReply[] = "ok\n";

enum class FolderUse { Find, Open };

// The socket's path for a title, or empty when no private folder can be had (or it
// would not fit a socket address). Open creates the fallback folder when needed.
std::string RendezvousPath(const char* title, FolderUse use);

// The socket's file name: the title with every byte outside [A-Za-z0-9._-] turned
// into '_', plus ".window".
std::string RendezvousName(const char* title);

// Opens the listening side for the window under its caption, unless another live
// instance already listens there; it closes with the window.
void OpenRendezvous(DialogWindow* window, const char* title);

}
