// The settings of the server, one process-wide record.
//
// DESIGN: the UI thread is the only writer after start-up (the options dialog),
// but for the listener's one change of a default port it cannot bind, made before
// it accepts anyone; the listener and the connection threads read at any moment. Readers take a whole
// copy under a short lock and work on the copy, so each setting they see is either
// whole and old or whole and new, and no reader ever waits for another's I/O.
#pragma once

#include <cstddef>
#include <cstdint>

// Buffer sizes of the text settings, terminator included.
constexpr std::size_t SettingsPathCapacity = 260; // At most 259 characters.
constexpr std::size_t DefaultFileCapacity = 32; // At most 31 characters.
constexpr std::size_t LinkKeyCapacity = 11; // A private link's key: 10 characters.

struct ServerSettingsRecord {
    char LocalRoot[SettingsPathCapacity]; // Absolute in memory; empty serves nothing.
    std::uint16_t ServerPort;
    std::uint16_t SocketTimeout; // Seconds.
    char DefaultFile[DefaultFileCapacity];
    char Error404Document[SettingsPathCapacity]; // Absolute in memory, or empty for none.
    std::uint8_t EnableDirList; // Non-zero: folders without their default file are listed.
    std::uint8_t EnableReceive; // Non-zero: devices on the network may send files.
    char ReceiveFolder[SettingsPathCapacity]; // Absolute in memory: where received files go.
    std::uint8_t PrivateLink; // Non-zero: only requests under /LinkKey/ are served.
    char LinkKey[LinkKeyCapacity]; // The private link's key, in lower case, or empty.
};

// A whole copy of the settings in memory. Any thread.
ServerSettingsRecord ReadServerSettings();

// The socket time-out alone, for the read of each request line. Any thread.
std::uint16_t ReadSocketTimeout();

// Whether receiving is on, for the read of each request head. Any thread.
bool ReadEnableReceive();

// The private link's key alone (empty for none), for hiding it in what each
// request shows. Any thread.
void ReadLinkKey(char (&key)[LinkKeyCapacity]);

// Replaces every setting in one step. UI thread only (and LoadSettings at start).
void ReplaceServerSettings(const ServerSettingsRecord& settings);

// The port used when the store names none, and the one that takes its place when
// binding it needs rights the user does not have.
constexpr std::uint16_t DefaultServerPort = 80;
constexpr std::uint16_t FallbackServerPort = 8080;

// Whether the port in memory is the user's own: read from the store, or saved in
// the options dialog. Only a port the user did not choose may give way.
bool IsServerPortChosen();
void SetServerPortChosen(bool chosen);

// Replaces the port alone, in one step, as the other settings stand. Listener
// thread, at start, for the fallback port.
void ReplaceServerPort(std::uint16_t port);
