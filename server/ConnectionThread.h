// The thread that serves one connection.
#pragma once

// Thread entry; the argument is the connection's ConnectionRecord, already listed.
// Its last access to the record is CloseConnection. Returns 0.
int ConnectionThread(void* record);
