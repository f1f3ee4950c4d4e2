// SendSendPage: the page's text and its reply.
#include "server/uploads/SendPage.h"

#include "platform/net/Sockets.h"
#include "server/intake/Request.h"
#include "server/replies/RequestLogLine.h"
#include "server/replies/StatusLineTable.h"
#include "server/session/ConnectionRecord.h"
#include "server/session/WindowNotices.h"
#include "server/text/ServerString.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The form posts to the page's own address, so it works with scripts off; the
// script sends each file alone, so that each gets its own bar, speed and result,
// and reads the stored name from the result page's list.
constexpr char PageText[] = R"(<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Send files to this computer</title>
<style>
* { box-sizing: border-box; }
body { font-family: sans-serif; margin: 1em; max-width: 40em; }
input, button { font-size: 1.1em; margin: 0.5em 0; max-width: 100%; }
li { margin: 0.6em 0; overflow-wrap: anywhere; }
progress { width: 100%; height: 1.2em; }
</style>
</head>
<body>
<h1>Send files to this computer</h1>
<form id="send" method="post" action="?send" enctype="multipart/form-data">
<p><input type="file" name="file" multiple></p>
<p><button type="submit">Send</button></p>
</form>
<ul id="files"></ul>
<script>
(function () {
  var form = document.getElementById('send');
  var list = document.getElementById('files');
  function speedText(bytes, started) {
    var seconds = Math.max((Date.now() - started) / 1000, 0.001);
    return (bytes / seconds / 1048576).toFixed(1) + ' MB/s';
  }
  function resultOf(request) {
    var page = new DOMParser().parseFromString(request.responseText, 'text/html');
    var item = page.querySelector('li');
    var stored = item && item.querySelector('b');
    if (request.status === 200 && stored)
      return 'Stored as ' + stored.textContent;
    var reason = item ? item.textContent.replace(/^.*: not stored: /, '') : '';
    var heading = page.querySelector('h1');
    return 'Not stored: ' + (reason || (heading ? heading.textContent : 'no answer'));
  }
  function sendOne(file, done) {
    var item = document.createElement('li');
    var name = document.createElement('div');
    var bar = document.createElement('progress');
    var state = document.createElement('div');
    name.textContent = file.name;
    bar.max = file.size || 1;
    bar.value = 0;
    state.className = 'state';
    item.appendChild(name);
    item.appendChild(bar);
    item.appendChild(state);
    list.appendChild(item);
    var data = new FormData();
    data.append('file', file, file.name);
    var request = new XMLHttpRequest();
    var started = Date.now();
    request.upload.onprogress = function (event) {
      bar.value = event.loaded;
      state.textContent = speedText(event.loaded, started);
    };
    request.onload = function () {
      bar.value = bar.max;
      state.textContent = resultOf(request);
      item.className = request.status === 200 ? 'stored' : 'refused';
      done();
    };
    request.onerror = function () {
      state.textContent = 'Not stored: the connection failed';
      item.className = 'refused';
      done();
    };
    request.open('POST', '?send');
    request.send(data);
  }
  form.addEventListener('submit', function (event) {
    event.preventDefault();
    var files = Array.prototype.slice.call(form.querySelector('input[type=file]').files);
    var next = function () {
      if (files.length > 0)
        sendOne(files.shift(), next);
    };
    next();
  });
})();
</script>
</body>
</html>
)";

}

void SendSendPage(ConnectionRecord* record, const Request& request, const char* loggedUrl)
{
    const Status status = Status::Ok;
    record->StatusLine.store(StatusText(status), std::memory_order_relaxed);
    const bool withBody = request.Method != RequestMethod::Head;
    const std::size_t pageLength = sizeof PageText - 1;
    record->BytesToSend.store(withBody ? pageLength : 0, std::memory_order_relaxed);
    char head[512];
    const int headLength = std::snprintf(head, sizeof head,
        "%s\r\nServer: %s\r\nContent-Length: %zu\r\nContent-Type: text/html; charset=utf-8\r\n"
        "Cache-Control: no-store\r\nReferrer-Policy: no-referrer\r\nConnection: close\r\n\r\n",
        StatusText(status), ServerString, pageLength);
    std::string reply(head, static_cast<std::size_t>(headLength));
    if (withBody)
        reply.append(PageText, pageLength);
    const int socket = record->Socket.load(std::memory_order_relaxed);
    const bool sent = platform::net::SendAll(socket, reply.data(), reply.size());
    if (sent && withBody)
        record->BytesSent.store(pageLength, std::memory_order_relaxed);
    char line[RequestLogLineCapacity];
    FormatRequestLogLine(line, loggedUrl, record->ClientAddress, sent ? StatusText(status) : "Transfer interrupted.");
    LogLine(line);
    platform::net::DiscardArrived(socket);
    CloseConnection(record);
}
