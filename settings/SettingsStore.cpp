// Shared pieces of reading and writing the settings.
#include "settings/SettingsStore.h"

#include "platform/files/Files.h"
#include "platform/registry/Registry.h"
#include "settings/ServerSettings.h"

#include <cstdint>
#include <cstring>

using platform::registry::Key;
using platform::registry::ValueType;

namespace {

// An empty text is still stored, as its one zero byte, so the next load finds a value and an
// emptied default file does not turn back into index.html.
bool StoreText(Key* key, const char* name, const char* text)
{
    // The text and its terminating zero.
    return platform::registry::SetValue(key, name, ValueType::String, text, std::strlen(text) + 1);
}

bool StoreNumber16(Key* key, const char* name, std::uint16_t value)
{
    // Shifts fix the byte order whatever the machine's own: port 8080 is 0x1F90 and is stored as
    // 90 1F, which ReadNumber in LoadSettings.cpp puts together again.
    const std::uint8_t bytes[2] = { static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8) };
    return platform::registry::SetValue(key, name, ValueType::Binary, bytes, sizeof bytes);
}

bool StoreNumber32(Key* key, const char* name, std::uint32_t value)
{
    const std::uint8_t bytes[4] = { static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
        static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24) };
    return platform::registry::SetValue(key, name, ValueType::Dword, bytes, sizeof bytes);
}

}

void MakeSettingPathAbsolute(char (&path)[SettingsPathCapacity])
{
    // A failure leaves the text unchanged, which is what both cases above want.
    (void)platform::files::MakeAbsolutePath(path, path, sizeof path);
}

bool StoreSettings(const ServerSettingsRecord& entered)
{
    Key* key = platform::registry::CreateKey(SettingsKeyPath);
    if (!key)
        return false;
    const std::uint8_t listings = entered.EnableDirList ? 1 : 0;
    bool stored = StoreText(key, LocalRootValue, entered.LocalRoot)
        && StoreNumber16(key, ServerPortValue, entered.ServerPort)
        && StoreNumber16(key, SocketTimeoutValue, entered.SocketTimeout)
        && StoreText(key, DefaultFileValue, entered.DefaultFile)
        && StoreText(key, Error404DocumentValue, entered.Error404Document)
        && platform::registry::SetValue(key, EnableDirListValue, ValueType::Binary, &listings, 1)
        && StoreNumber32(key, EnableReceiveValue, entered.EnableReceive ? 1 : 0)
        && StoreText(key, ReceiveFolderValue, entered.ReceiveFolder);
    // Closing writes the store; a failed write leaves the old file whole.
    return platform::registry::CloseKey(key) && stored;
}

// Takes the record as it is in memory, with absolute paths, and so must not write those: the store
// may hold relative ones, which StoreSettings keeps as entered.
bool StoreLinkSettings(const ServerSettingsRecord& settings)
{
    Key* key = platform::registry::CreateKey(SettingsKeyPath);
    if (!key)
        return false;
    // The key is written even while the link is off, so a later start still has it when the link
    // is turned on again.
    const bool stored = StoreNumber32(key, PrivateLinkValue, settings.PrivateLink ? 1 : 0)
        && StoreText(key, LinkKeyValue, settings.LinkKey);
    // CloseKey comes first because && would skip it after a value that failed, leaving the key
    // open.
    return platform::registry::CloseKey(key) && stored;
}
