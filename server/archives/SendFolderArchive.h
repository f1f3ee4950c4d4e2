// A folder as one ZIP archive: its size known before the first byte, every range
// served without making what lies before it.
#pragma once

struct ConnectionRecord;
struct Request;

// Sends the folder at folderPath (absolute, inside the root) as one stored ZIP
// archive of everything below it, under the request's range and conditions as a
// file is; loggedUrl is the URL that the log line shows. A folder that cannot be
// read gets 403, as does one over the archive's limits (with a log line that says
// which); a request that the memory budget refuses gets 503. Ends with the
// connection closed: the caller must not touch the record afterwards.
void SendFolderArchive(ConnectionRecord* record, const Request& request, const char* folderPath, const char* loggedUrl);
