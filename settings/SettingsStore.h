// Where and how the settings are stored: one key of the current user's registry,
// one value per setting, named like the setting.
#pragma once

#include "settings/ServerSettings.h"

#include <cstddef>

constexpr const char* SettingsKeyPath = "Software\\Marrowby Development\\Lintrawen HTTPd";

constexpr const char* LocalRootValue = "LocalRoot"; // String.
constexpr const char* ServerPortValue = "ServerPort"; // 2 bytes, least significant first.
constexpr const char* SocketTimeoutValue = "SocketTimeout"; // 2 bytes, least significant first.
constexpr const char* DefaultFileValue = "DefaultFile"; // String.
constexpr const char* Error404DocumentValue = "Error404Document"; // String; one zero byte when empty.
constexpr const char* EnableDirListValue = "EnableDirList"; // 1 byte, 0 or 1.
constexpr const char* EnableReceiveValue = "EnableReceive"; // DWORD, 0 or 1.
constexpr const char* ReceiveFolderValue = "ReceiveFolder"; // String.
constexpr const char* PrivateLinkValue = "PrivateLink"; // DWORD, 0 or 1.
constexpr const char* LinkKeyValue = "LinkKey"; // String: the private link's key, or empty.

// Makes a path setting absolute in place, as the settings hold it in memory. An
// empty text has no absolute form and stays empty; a path whose absolute form does
// not fit stays as it is.
void MakeSettingPathAbsolute(char (&path)[SettingsPathCapacity]);

struct ServerSettingsRecord;

// Writes the eight values to the store in their order and byte forms, the paths as
// the user entered them. False when the store could not be written; it then holds
// what it held before.
bool StoreSettings(const ServerSettingsRecord& entered);

// Writes PrivateLink and LinkKey alone, as the share group changes them. False when
// the store could not be written; it then holds what it held before.
bool StoreLinkSettings(const ServerSettingsRecord& settings);
