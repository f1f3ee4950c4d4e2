// The process-wide settings record behind its lock.
#include "settings/ServerSettings.h"

#include "platform/process/Locked.h"

#include <atomic>
#include <cstring>

namespace {

platform::process::Locked<ServerSettingsRecord> ServerSettings;
// Kept apart from the record, so replacing the settings leaves it as it was; callers set it
// separately.
std::atomic<bool> ServerPortChosen { false };

}

ServerSettingsRecord ReadServerSettings()
{
    return ServerSettings.Copy();
}

std::uint16_t ReadSocketTimeout()
{
    return ServerSettings.WithLocked([](const ServerSettingsRecord& settings) { return settings.SocketTimeout; });
}

bool ReadEnableReceive()
{
    return ServerSettings.WithLocked([](const ServerSettingsRecord& settings) { return settings.EnableReceive != 0; });
}

void ReadLinkKey(char (&key)[LinkKeyCapacity])
{
    // The parameter is a reference to an array, so sizeof gives all 11 bytes, terminator included,
    // not a pointer's size.
    ServerSettings.WithLocked(
        [&key](const ServerSettingsRecord& settings) { std::memcpy(key, settings.LinkKey, sizeof key); });
}

void ReplaceServerSettings(const ServerSettingsRecord& settings)
{
    ServerSettings.Replace(settings);
}

bool IsServerPortChosen()
{
    return ServerPortChosen.load();
}

void SetServerPortChosen(bool chosen)
{
    ServerPortChosen.store(chosen);
}

void ReplaceServerPort(std::uint16_t port)
{
    // Changed in place under the lock: a copy, edit and replace could write old values back over
    // settings the UI thread saved in between.
    ServerSettings.WithLocked([port](ServerSettingsRecord& settings) { settings.ServerPort = port; });
}
