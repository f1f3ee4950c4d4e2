// Serving one connection on the thread that accepted it.
#pragma once

// Reads the request head and sends the reply; the argument is the connection's
// ConnectionRecord, already listed. Its last access to the record is
// CloseConnection. Returns 0.
int ConnectionThread(void* record);
