// The six settings of the server, one process-wide record.
//
// DESIGN: the UI thread is the only writer after start-up (the options dialog);
// the listener and the connection threads read at any moment. Readers take a whole
// copy under a short lock and work on the copy, so each setting they see is either
// whole and old or whole and new, and no reader ever waits for another's I/O.
#pragma once

#include <cstddef>
#include <cstdint>

// Buffer sizes of the text settings, terminator included.
constexpr std::size_t SettingsPathCapacity = 260; // At most 259 characters.
constexpr std::size_t DefaultFileCapacity = 32; // At most 31 characters.

struct ServerSettingsRecord {
    char LocalRoot[SettingsPathCapacity]; // Absolute in memory; empty serves nothing.
    std::uint16_t ServerPort;
    std::uint16_t SocketTimeout; // Seconds.
    char DefaultFile[DefaultFileCapacity];
    char Error404Document[SettingsPathCapacity]; // Absolute in memory, or empty for none.
    std::uint8_t EnableDirList; // Non-zero: folders without their default file are listed.
};

// A whole copy of the settings in memory. Any thread.
ServerSettingsRecord ReadServerSettings();

// The socket time-out alone, for the read of each request line. Any thread.
std::uint16_t ReadSocketTimeout();

// Replaces every setting in one step. UI thread only (and LoadSettings at start).
void ReplaceServerSettings(const ServerSettingsRecord& settings);
