// Finding keys and values in parsed REGEDIT4 text, and putting values into a key;
// names match without regard to ASCII case, as the store's keys always have.
#include "platform/registry/RegFile.h"
#include "platform/registry/detail/AsciiCase.h"
#include "platform/registry/detail/RegFileText.h"

namespace platform::registry {

RegKey* FindKey(RegFile& file, std::string_view path)
{
    for (RegKey& key : file.Keys) {
        if (detail::EqualsIgnoringAsciiCase(key.Path, path))
            return &key;
    }
    return nullptr;
}

RegValue* FindValue(RegKey& key, std::string_view name)
{
    for (RegValue& value : key.Values) {
        if (detail::EqualsIgnoringAsciiCase(value.Name, name))
            return &value;
    }
    return nullptr;
}

namespace detail {

void PutValue(std::vector<RegValue>& values, RegValue value)
{
    for (RegValue& existing : values) {
        if (EqualsIgnoringAsciiCase(existing.Name, value.Name)) {
            // The name keeps the spelling it was first stored with.
            existing.Type = value.Type;
            existing.Data = std::move(value.Data);
            return;
        }
    }
    values.push_back(std::move(value));
}

}

}
