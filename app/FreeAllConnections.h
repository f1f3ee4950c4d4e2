// Freeing the connection records still listed at shutdown.
#pragma once

// Frees the record of every finished connection in the client list. Records whose
// connection threads still run are left to the end of the process, which follows
// at once, since those threads may still write to them. UI thread, once.
void FreeAllConnections();
