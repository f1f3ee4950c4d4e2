// The current user's store file: its place under the configuration folder, reading
// it whole, and replacing it through a temporary file and a rename.
#include "platform/registry/detail/StoreFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform::registry::detail {

namespace {

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0')
        return home;
    // getpwuid_r, not getpwuid: the latter's static record would race with other threads.
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd record {};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &record, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return {};
    return found->pw_dir;
}

std::string ConfigurationFolder()
{
    // A relative XDG_CONFIG_HOME is to be ignored, as the base directory rules say.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/')
        return config;
    std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/.config";
}

bool IsFolder(const std::string& path)
{
    struct stat status { };
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Creates folder and any missing folder above it, each private to the user.
bool MakeFolders(const std::string& folder)
{
    std::size_t slash = folder.find('/', 1);
    while (true) {
        std::string prefix = folder.substr(0, slash);
        if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST && !IsFolder(prefix))
            return false;
        if (slash == std::string::npos)
            return true;
        slash = folder.find('/', slash + 1);
    }
}

bool WriteAll(int file, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t written = write(file, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// Makes the rename itself durable. The new store is already in place by then, so a
// failure here cannot be undone and is not reported.
void FlushFolder(const std::string& folder)
{
    int handle = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        return;
    (void)fsync(handle);
    close(handle);
}

}

std::string StoreFilePath()
{
    std::string folder = ConfigurationFolder();
    return folder.empty() ? std::string() : folder + "/lintrawen-httpd/user.reg";
}

bool ReadStoreFile(const std::string& path, RegFile& file)
{
    int handle = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (handle < 0) {
        // No store yet (and perhaps no folder): nothing has been stored.
        file = RegFile {};
        return errno == ENOENT;
    }
    std::string text;
    char buffer[16384];
    ssize_t got;
    while ((got = read(handle, buffer, sizeof buffer)) != 0) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            close(handle);
            return false;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(handle);
    file = ParseRegFile(text);
    return true;
}

bool ReplaceStoreFile(const std::string& path, const RegFile& file)
{
    const std::string text = SerializeRegFile(file);
    const std::string folder = path.substr(0, path.rfind('/'));
    if (!MakeFolders(folder))
        return false;
    // In the same folder, so that the rename replaces the store in one step.
    std::string temporary = path + ".XXXXXX";
    int handle = mkostemp(temporary.data(), O_CLOEXEC);
    if (handle < 0)
        return false;
    bool written = fchmod(handle, 0600) == 0 && WriteAll(handle, text) && fsync(handle) == 0;
    written = close(handle) == 0 && written;
    if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    FlushFolder(folder);
    return true;
}

}
