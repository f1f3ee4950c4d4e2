// The process-wide settings record behind its lock.
#include "settings/ServerSettings.h"

#include "platform/process/Locked.h"

namespace {

platform::process::Locked<ServerSettingsRecord> ServerSettings;

}

ServerSettingsRecord ReadServerSettings()
{
    return ServerSettings.Copy();
}

std::uint16_t ReadSocketTimeout()
{
    return ServerSettings.WithLocked([](const ServerSettingsRecord& settings) { return settings.SocketTimeout; });
}

void ReplaceServerSettings(const ServerSettingsRecord& settings)
{
    ServerSettings.Replace(settings);
}
