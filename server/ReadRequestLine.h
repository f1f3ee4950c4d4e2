// Reading one line of a request head under the socket time-out.
#pragma once

#include <cstdint>

// Reads one line up to its LF into buffer as text. Each wait for bytes lasts at most
// SocketTimeout seconds, taken from the settings when the call starts. The text
// ends at the first CR or NUL; a line keeps at most capacity - 1 bytes and the rest
// up to its LF is read and dropped; nothing past the LF is taken from the socket.
// False when the line was not completed: time-out, or the connection closed or failed.
// When cut is given, it tells whether the line's text was longer than the buffer.
bool ReadRequestLine(int socket, char* buffer, std::uint16_t capacity, bool* cut = nullptr);
