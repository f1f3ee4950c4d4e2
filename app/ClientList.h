// The client list, list box 1001: one entry per connection record, which the list
// owns from the moment the record is listed until it is freed here. UI thread only,
// besides ListAdmittedConnection (declared with the server's notices).
//
// DESIGN: entries are added by the step that ListAdmittedConnection queues, in
// accept order, with their record attached in the same step; the timer step reaps
// the entries whose record is finished (its Socket mark tested with acquire order)
// and frees those records; shutdown frees the finished ones still listed and leaves
// the running ones, whose threads may still write to them, to the end of the
// process.
#pragma once

struct ConnectionRecord;

// Frees the record of every listed connection that has finished, removes its
// entry and lowers CurrentlyConnected for each; running entries keep their order.
void ReapFinishedConnections();

// The record of the selected entry, or null when nothing is selected.
ConnectionRecord* SelectedConnection();

// Frees the record of every finished connection still listed, at shutdown; once.
void FreeAllConnections();
