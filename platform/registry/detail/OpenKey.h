// The record behind an open key, shared by the registry's own files: a current-user
// key holds a copy of its values plus the changes made since it was opened; a
// file-type key shares the view's cached values, which never change.
#pragma once

#include "platform/registry/RegFile.h"
#include "platform/registry/Registry.h"

#include <memory>
#include <string>
#include <vector>

namespace platform::registry {

using SharedValues = std::shared_ptr<const std::vector<RegValue>>;

struct Key {
    Hive Root = Hive::CurrentUser;
    // Current user: where the store was when the key was opened, the key's path as
    // the file spells it, its values as read plus changes, and the changes alone.
    std::string StorePath;
    std::string Path;
    std::vector<RegValue> Values;
    std::vector<RegValue> Changes;
    // File types: the values of the key, shared with the view's cache.
    SharedValues ReadOnlyValues;
};

namespace detail {

// The current-user store (UserStore.cpp). Null when the store cannot be read or, for
// CreateUserKey, when the new key cannot be written.
Key* CreateUserKey(const char* path);
Key* OpenUserKey(const char* path);
// Writes the key's changes into the store; false when the store was left unchanged.
bool WriteUserKeyChanges(const Key& key);

// The file-type view (FileTypes.cpp): the values of a ".ext" or MIME type key, null
// when there is no such key. Safe to call from any thread.
SharedValues FindFileTypeKey(const char* path);

}

}
