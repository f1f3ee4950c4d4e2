// The server's notices to the window, taken by the fuzz targets themselves: they
// run the server's code without a window, and check what it would have shown.
#pragma once

#include <string>
#include <vector>

// The lines logged since the last call, in order; the list is emptied.
std::vector<std::string> TakeLoggedLines();
