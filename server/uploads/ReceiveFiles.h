// Taking the files that a request sends: a PUT's body, or a form's files posted to
// a folder's URL with the query "send"; each lands in the receive folder.
#pragma once

struct ConnectionRecord;
struct Request;
struct ServerSettingsRecord;

// Checks the request (411 without a length or chunks, 400 for a body that cannot
// be delimited or no form, 503 when the receive folder is missing or cannot be
// written, 507 when its announced size would pass the free space's reserve),
// answers "100 Continue" only then when the client expects it, stores the files
// and replies: 201 for a PUT, 200 with the result page for a form. Logged as
// loggedUrl. Ends with the connection closed; the caller must not touch the
// record afterwards.
void ReceiveFiles(
    ConnectionRecord* record, const Request& request, const ServerSettingsRecord& settings, const char* loggedUrl);
