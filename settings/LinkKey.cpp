// Making and checking the private link's key, and its changes from the share group.
#include "settings/LinkKey.h"

#include "platform/process/Process.h"
#include "settings/SettingsStore.h"

#include <cstring>

bool MakeLinkKey(char (&key)[LinkKeyCapacity])
{
    unsigned char bytes[LinkKeyLength];
    key[0] = '\0';
    if (!platform::process::FillRandomBytes(bytes, sizeof bytes))
        return false;
    // 256 is a multiple of 32, so the low 5 bits of a random byte pick every letter
    // alike.
    for (std::size_t i = 0; i < LinkKeyLength; ++i)
        key[i] = LinkKeyAlphabet[bytes[i] & 31];
    key[LinkKeyLength] = '\0';
    return true;
}

bool IsValidLinkKey(const char* key)
{
    if (std::strlen(key) != LinkKeyLength)
        return false;
    for (std::size_t i = 0; i < LinkKeyLength; ++i) {
        if (!std::strchr(LinkKeyAlphabet, key[i]))
            return false;
    }
    return true;
}

void TidyLinkKey(char (&key)[LinkKeyCapacity])
{
    key[LinkKeyCapacity - 1] = '\0';
    for (char& letter : key) {
        if (letter >= 'A' && letter <= 'Z')
            letter = static_cast<char>(letter - 'A' + 'a');
    }
    if (!IsValidLinkKey(key))
        key[0] = '\0';
}

namespace {

// Puts the changed settings in memory, then in the store.
LinkChange Apply(ServerSettingsRecord& settings)
{
    ReplaceServerSettings(settings);
    return StoreLinkSettings(settings) ? LinkChange::Done : LinkChange::NotStored;
}

}

LinkChange SetPrivateLink(bool on)
{
    ServerSettingsRecord settings = ReadServerSettings();
    if (on && !IsValidLinkKey(settings.LinkKey) && !MakeLinkKey(settings.LinkKey))
        return LinkChange::NoKey;
    settings.PrivateLink = on ? 1 : 0;
    return Apply(settings);
}

LinkChange RenewLinkKey()
{
    ServerSettingsRecord settings = ReadServerSettings();
    if (!MakeLinkKey(settings.LinkKey))
        return LinkChange::NoKey;
    return Apply(settings);
}
