// The registry's entry points: they pass each call to the current-user store or the
// file-type view, and turn anything thrown below into the call's failure value.
#include "platform/registry/Registry.h"

#include "platform/registry/detail/AsciiCase.h"
#include "platform/registry/detail/OpenKey.h"
#include "platform/registry/detail/RegFileText.h"

#include <cstring>

namespace platform::registry {

namespace {

// Returns a reference, so the fallback for a file-type key without shared values is a static empty
// vector that outlives the call; a local one would dangle.
const std::vector<RegValue>& ValuesOf(const Key& key)
{
    static const std::vector<RegValue> None;
    if (key.Root == Hive::ClassesRoot)
        return key.ReadOnlyValues ? *key.ReadOnlyValues : None;
    return key.Values;
}

// The pointer leads into the vector itself and is good only until that vector changes. Names match
// case-blind, so "Path" finds a value stored as "PATH".
const RegValue* FindIn(const std::vector<RegValue>& values, std::string_view name)
{
    for (const RegValue& value : values) {
        if (detail::EqualsIgnoringAsciiCase(value.Name, name))
            return &value;
    }
    return nullptr;
}

Key* OpenFileTypeKey(const char* path)
{
    SharedValues values = detail::FindFileTypeKey(path);
    if (!values)
        return nullptr;
    Key* key = new Key {};
    key->Root = Hive::ClassesRoot;
    key->ReadOnlyValues = std::move(values);
    return key;
}

}

Key* CreateKey(const char* path)
{
    try {
        return detail::CreateUserKey(path);
    } catch (...) {
        return nullptr;
    }
}

Key* OpenKey(Hive hive, const char* path)
{
    try {
        return hive == Hive::ClassesRoot ? OpenFileTypeKey(path) : detail::OpenUserKey(path);
    } catch (...) {
        return nullptr;
    }
}

// A stored "abc" with its terminating zero is 4 bytes: a 3-byte field gives TooSmall with
// copiedBytes 4, and a 4-byte field gives Copied.
QueryResult QueryValue(Key* key, const char* name, void* field, std::size_t fieldSize, std::size_t* copiedBytes)
{
    if (copiedBytes)
        *copiedBytes = 0;
    const RegValue* value = key ? FindIn(ValuesOf(*key), name ? name : "") : nullptr;
    if (!value)
        return QueryResult::Absent;
    if (copiedBytes)
        *copiedBytes = value->Data.size();
    // A null field asks for the length alone: a value with bytes reports TooSmall after
    // copiedBytes is set, while an empty value still counts as Copied.
    if (value->Data.size() > fieldSize || (!field && !value->Data.empty()))
        return QueryResult::TooSmall;
    if (!value->Data.empty())
        std::memcpy(field, value->Data.data(), value->Data.size());
    return QueryResult::Copied;
}

bool SetValue(Key* key, const char* name, ValueType type, const void* data, std::size_t length)
{
    if (!key || key->Root != Hive::CurrentUser || (!data && length > 0))
        return false;
    std::string_view valueName = name ? name : "";
    // A name with a line end could not be written as a line of its own.
    if (!detail::IsWritableName(valueName))
        return false;
    try {
        RegValue value { std::string(valueName), type,
            length > 0 ? std::string(static_cast<const char*>(data), length) : std::string() };
        // Changes is what CloseKey writes to the store; Values lets QueryValue on this same key
        // see the new bytes before then. The copy goes first because the second call moves the
        // value away.
        detail::PutValue(key->Changes, value);
        detail::PutValue(key->Values, std::move(value));
        return true;
    } catch (...) {
        return false;
    }
}

bool CloseKey(Key* key)
{
    if (!key)
        return false;
    bool written = false;
    try {
        written = key->Root != Hive::CurrentUser || detail::WriteUserKeyChanges(*key);
    } catch (...) {
        written = false;
    }
    // The key is freed whether or not the write succeeded, so after a false result the caller can
    // neither retry with it nor use it again.
    delete key;
    return written;
}

}
