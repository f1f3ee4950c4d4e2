// The listening thread: binds ServerPort on every local IPv4 address and hands each
// accepted connection to a connection thread of its own.
#pragma once

// Thread entry; the argument is not read. Logs the bound addresses or the set-up
// failure, then accepts until the socket library ends. Returns 0.
int ListenerThread(void* unused);
