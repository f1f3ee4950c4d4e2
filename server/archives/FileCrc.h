// The CRC-32 of a file's contents, as an archive's headers give it: from the CRC
// table when the file is known, else read once, with the table's claim, so that no
// two requests read the same file for it at once.
#pragma once

#include "platform/files/Files.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

// The CRC-32 of ZIP (and of gzip and PNG), continued over more bytes. libdeflate's,
// which uses the processor's carry-less multiply where it has one and so runs
// several times faster than a table of our own or zlib's.
std::uint32_t ExtendCrc32(std::uint32_t crc, const void* data, std::size_t length);

enum class CrcOutcome {
    Known,
    FileChanged, // Its facts no longer match, or it could not be read whole.
    ConnectionLost, // The client went away while another request was computing it.
};

// The CRC of the open file, whose facts (as of when it was opened) are given, read
// through buffer when no one knows it yet; the file must still have these facts
// when it has been read. While another request computes it, waits for that one,
// checking now and then whether the connection on socket (NoSocket: none) failed.
CrcOutcome CrcOfOpenFile(int file, const platform::files::FileFacts& facts, unsigned char* buffer, std::size_t capacity,
    int socket, std::uint32_t* crc);

// For a reader that works ahead of the sender: computes and keeps the CRC of the
// open file (whose facts are given) when no one knows it and no other request is
// computing it; the read gives up, keeping nothing, once stop is set.
void ReadCrcAhead(int file, const platform::files::FileFacts& facts, unsigned char* buffer, std::size_t capacity,
    const std::atomic<bool>& stop);

// Whether two looks at a file show the same version of it.
bool SameVersion(const platform::files::FileFacts& left, const platform::files::FileFacts& right);

// Bytes read to compute CRCs since the program started; for tests and benchmarks.
std::uint64_t CrcBytesRead();
