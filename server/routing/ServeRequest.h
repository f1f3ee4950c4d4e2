// Resolution of a request under the root folder and the choice of what to send.
#pragma once

struct ConnectionRecord;
struct Request;

// Serves the request that the intake took: refuses what lacks the private link's
// key while it is on (PassPrivateLink) and what lies outside the root, turns a
// folder into its default file or a listing, falls back to the 404 document, and
// sends the reply. Ends with the connection closed; the caller must
// not touch the record afterwards.
void ServeRequest(ConnectionRecord* record, const Request& request);
