// Current-user keys: opening and creating them from the store file, and writing a
// key's changes back into the file as it is on disk at that moment.
#include "platform/registry/detail/OpenKey.h"
#include "platform/registry/detail/RegFileText.h"
#include "platform/registry/detail/StoreFile.h"

#include <mutex>

namespace platform::registry::detail {

namespace {

// Each read, change and replacement of the store is one step within the process, so
// two keys closed on two threads both keep their changes.
std::mutex StoreMutex;

std::string UserKeyPath(const char* path)
{
    std::string full = "HKEY_CURRENT_USER";
    if (path[0] != '\0') {
        full += '\\';
        full += path;
    }
    return full;
}

Key* NewUserKey(const std::string& storePath, const RegKey& found)
{
    Key* key = new Key {};
    key->Root = Hive::CurrentUser;
    key->StorePath = storePath;
    key->Path = found.Path;
    key->Values = found.Values;
    return key;
}

enum class Absent { Create, Fail };

Key* OpenOrCreate(const char* path, Absent absent)
{
    // A path with a line end could not be written as a section of its own.
    if (!path || !IsWritableName(path))
        return nullptr;
    const std::string storePath = StoreFilePath();
    if (storePath.empty())
        return nullptr;
    const std::string keyPath = UserKeyPath(path);
    std::lock_guard<std::mutex> guard(StoreMutex);
    RegFile file;
    if (!ReadStoreFile(storePath, file))
        return nullptr;
    if (RegKey* found = FindKey(file, keyPath))
        return NewUserKey(storePath, *found);
    if (absent == Absent::Fail)
        return nullptr;
    // A created key is written at once, so it exists even if nothing is ever set in it.
    file.Keys.push_back(RegKey { keyPath, {} });
    if (!ReplaceStoreFile(storePath, file))
        return nullptr;
    return NewUserKey(storePath, file.Keys.back());
}

}

Key* CreateUserKey(const char* path)
{
    return OpenOrCreate(path, Absent::Create);
}

Key* OpenUserKey(const char* path)
{
    return OpenOrCreate(path, Absent::Fail);
}

bool WriteUserKeyChanges(const Key& key)
{
    if (key.Changes.empty())
        return true;
    std::lock_guard<std::mutex> guard(StoreMutex);
    // Read again: another writer may have added keys or values since the key was opened.
    RegFile file;
    if (!ReadStoreFile(key.StorePath, file))
        return false;
    RegKey* target = FindKey(file, key.Path);
    if (!target) {
        file.Keys.push_back(RegKey { key.Path, {} });
        target = &file.Keys.back();
    }
    for (const RegValue& change : key.Changes)
        PutValue(target->Values, change);
    return ReplaceStoreFile(key.StorePath, file);
}

}
