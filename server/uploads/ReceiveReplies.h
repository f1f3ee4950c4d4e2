// The replies to a request that sends files: each in the error reply form, its
// body naming the stored name of every file, or saying why nothing was stored.
#pragma once

#include "server/uploads/ReceivedName.h"

#include <string>
#include <vector>

struct ConnectionRecord;
enum class Status;

// One file of a request: what the client called it, and the name it was stored
// under, or why it was not stored.
struct ReceivedEntry {
    std::string SentName;
    char StoredName[StoredNameCapacity];
    const char* Refusal; // Null when stored.
};

// Whom a page answers: a form's page leads back to the send page.
enum class SentBy { Put, Form };

// The reply's page: the status as its heading, then reason when given, then a
// list of the entries, each stored as its name or not stored and why.
std::string ReceivePage(Status status, const char* reason, const std::vector<ReceivedEntry>& entries, SentBy sender);

// Sends the page with its head, logs "[url -> client]  status" (or the outcome
// given) and closes the connection, after reading off for a moment what the sender
// still sends, so that the reply is not lost to a reset. The caller must not touch
// the record afterwards.
void SendReceiveReply(ConnectionRecord* record, const char* url, Status status, const std::string& page,
    const char* loggedOutcome = nullptr);

// Logs "[url -> client]  Transfer interrupted." and closes without a reply.
void EndInterrupted(ConnectionRecord* record, const char* url);

// Logs "Received NAME (N bytes) from ADDRESS." and tells the window.
void AnnounceReceived(const ConnectionRecord* record, const char* storedName, std::uint64_t bytes);
