// The server's identification text: the first log line, the Server header and the
// generator tag and footer of folder listings. It never changes.
#pragma once

extern const char ServerString[];
