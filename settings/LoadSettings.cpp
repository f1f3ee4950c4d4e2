// LoadSettings: defaults, then the stored values over them, in the store's order.
#include "settings/LoadSettings.h"

#include "platform/files/UserFolders.h"
#include "platform/registry/Registry.h"
#include "settings/LinkKey.h"
#include "settings/ServerSettings.h"
#include "settings/SettingsStore.h"

#include <cstdint>
#include <cstring>
#include <string>

using platform::registry::Key;
using platform::registry::QueryResult;

namespace {

template<std::size_t Capacity>
void SetText(char (&field)[Capacity], const char* text)
{
    std::strncpy(field, text, Capacity - 1);
    field[Capacity - 1] = '\0';
}

// Reads a text value over the field. The value's bytes go to the start of the field
// when they fit; the field always ends with a terminator within its size, also for
// a stored text that lacks its own.
template<std::size_t Capacity>
void ReadText(Key* key, const char* name, char (&field)[Capacity])
{
    if (!key)
        return;
    std::size_t copied = 0;
    if (platform::registry::QueryValue(key, name, field, Capacity, &copied) == QueryResult::Copied && copied < Capacity)
        field[copied] = '\0';
    field[Capacity - 1] = '\0';
}

// Reads a number stored least significant byte first. A shorter value replaces
// only the low bytes, so a one-byte port keeps the default's high byte. True when
// the store held the value.
template<typename Number>
bool ReadNumber(Key* key, const char* name, Number& field)
{
    if (!key)
        return false;
    std::uint8_t bytes[sizeof(Number)];
    for (std::size_t i = 0; i < sizeof(Number); ++i)
        bytes[i] = static_cast<std::uint8_t>(field >> (8 * i));
    if (platform::registry::QueryValue(key, name, bytes, sizeof bytes) != QueryResult::Copied)
        return false;
    Number value = 0;
    for (std::size_t i = 0; i < sizeof(Number); ++i)
        value = static_cast<Number>(value | (static_cast<Number>(bytes[i]) << (8 * i)));
    field = value;
    return true;
}

// The user's download folder, or the empty text (no folder set) when its path does
// not fit the setting, since a cut path would name another folder.
void SetDownloadFolder(char (&field)[SettingsPathCapacity])
{
    const std::string folder = platform::files::UserDownloadFolder();
    SetText(field, folder.size() < SettingsPathCapacity ? folder.c_str() : "");
}

// The private link and its key. True when the link is on without a valid key and a
// new key was made, which is then to be stored, so that links given out from now on
// survive a restart. Without a key (no random source) every request is refused,
// never the open share.
bool LoadPrivateLink(Key* key, ServerSettingsRecord& settings)
{
    std::uint32_t privateLink = 0;
    (void)ReadNumber(key, PrivateLinkValue, privateLink);
    settings.PrivateLink = privateLink != 0 ? 1 : 0;
    SetText(settings.LinkKey, "");
    ReadText(key, LinkKeyValue, settings.LinkKey);
    TidyLinkKey(settings.LinkKey);
    return settings.PrivateLink && !IsValidLinkKey(settings.LinkKey) && MakeLinkKey(settings.LinkKey);
}

}

void LoadSettings()
{
    ServerSettingsRecord settings {};
    // A key that cannot be opened or created leaves every default in place.
    Key* key = platform::registry::CreateKey(SettingsKeyPath);

    SetText(settings.LocalRoot, "wwwroot");
    ReadText(key, LocalRootValue, settings.LocalRoot);
    MakeSettingPathAbsolute(settings.LocalRoot);

    settings.ServerPort = DefaultServerPort;
    SetServerPortChosen(ReadNumber(key, ServerPortValue, settings.ServerPort));

    settings.SocketTimeout = 15;
    (void)ReadNumber(key, SocketTimeoutValue, settings.SocketTimeout);

    SetText(settings.DefaultFile, "index.html");
    ReadText(key, DefaultFileValue, settings.DefaultFile);

    SetText(settings.Error404Document, "");
    ReadText(key, Error404DocumentValue, settings.Error404Document);
    MakeSettingPathAbsolute(settings.Error404Document);

    settings.EnableDirList = 1;
    (void)ReadNumber(key, EnableDirListValue, settings.EnableDirList);

    // Stored as a DWORD; any non-zero value turns receiving on.
    std::uint32_t receive = 0;
    (void)ReadNumber(key, EnableReceiveValue, receive);
    settings.EnableReceive = receive != 0 ? 1 : 0;

    SetDownloadFolder(settings.ReceiveFolder);
    ReadText(key, ReceiveFolderValue, settings.ReceiveFolder);
    MakeSettingPathAbsolute(settings.ReceiveFolder);

    const bool newKey = LoadPrivateLink(key, settings);

    if (key)
        (void)platform::registry::CloseKey(key);
    ReplaceServerSettings(settings);
    if (newKey)
        (void)StoreLinkSettings(settings);
}
