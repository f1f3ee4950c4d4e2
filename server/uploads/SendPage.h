// The page that a folder's URL with the query "send" answers while receiving is
// on: made for a phone's screen, a form that sends files without scripts, and a
// small script of our own that sends each file with its own progress and speed and
// then shows the name it was stored under.
#pragma once

struct ConnectionRecord;
struct Request;

// Sends the page (or its head alone for HEAD), logs "[loggedUrl -> client]  status"
// and closes the connection. The caller must not touch the record afterwards.
void SendSendPage(ConnectionRecord* record, const Request& request, const char* loggedUrl);
