// The answer to a request head that the intake could not take.
#pragma once

enum class HeadOutcome;
struct ConnectionRecord;
struct Request;

// Sends the error reply for a head that was not taken (502 for one that stalled or
// closed, 400 for one without a request, 414 for a request line too long), logs it
// and closes the connection. The caller must not touch the record afterwards.
void SendIntakeFault(ConnectionRecord* record, const Request& request, HeadOutcome outcome);
