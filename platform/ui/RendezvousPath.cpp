// Where the single-instance rendezvous lives: $XDG_RUNTIME_DIR, else a private
// folder of the user's own under /tmp. A folder that others could write to or that
// belongs to someone else is never used.
#include "platform/ui/detail/Rendezvous.h"

#include <cstdlib>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform::ui::detail {

namespace {

bool IsPrivateFolder(const std::string& path)
{
    struct stat status { };
    // lstat: a symbolic link planted under /tmp must not lead elsewhere.
    if (lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return false;
    return status.st_uid == geteuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string FallbackFolder()
{
    return "/tmp/lintrawen-" + std::to_string(geteuid());
}

std::string RendezvousFolder(FolderUse use)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/' && IsPrivateFolder(runtime))
        return runtime;
    std::string fallback = FallbackFolder();
    if (use == FolderUse::Open)
        (void)mkdir(fallback.c_str(), 0700);
    return IsPrivateFolder(fallback) ? fallback : std::string();
}

bool IsNameByte(char byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '.'
        || byte == '_' || byte == '-';
}

}

std::string RendezvousName(const char* title)
{
    std::string name = title ? title : "";
    for (char& byte : name) {
        if (!IsNameByte(byte))
            byte = '_';
    }
    return name + ".window";
}

std::string RendezvousPath(const char* title, FolderUse use)
{
    std::string folder = RendezvousFolder(use);
    if (folder.empty())
        return {};
    std::string path = folder + "/" + RendezvousName(title);
    if (path.size() >= sizeof(sockaddr_un::sun_path))
        return {};
    return path;
}

}
