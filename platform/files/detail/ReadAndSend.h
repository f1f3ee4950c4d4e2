// The way a file block reaches a socket when the kernel refuses sendfile() for it.
#pragma once

#include "platform/files/Files.h"

#include <cstddef>

namespace platform::files::detail {

// Reads up to maxBytes from the file's position into a buffer of that size and sends
// what the socket takes, the position moved back to the first byte not sent; the
// same outcome as SendFileBlock.
BlockOutcome ReadAndSendBlock(int file, int socket, std::size_t maxBytes);

}
