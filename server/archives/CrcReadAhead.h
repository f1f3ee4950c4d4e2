// The CRCs of an archive's larger files, read on a thread of its own ahead of the
// sender, so that reading a file for its CRC and sending the file before it overlap
// instead of taking turns.
//
// DESIGN: the reader walks the entries whose local headers the range holds, in the
// archive's order, and computes through the CRC table (ClaimCrc) what no one knows
// yet, so that no file is read twice: the sender finds each CRC known, or waits for
// the claim that the reader holds on it. The reader reads only the list's fixed
// facts (sizes, times, offsets, names), never what the sender writes into entries,
// and stays at most CrcReadAheadBytes ahead of what the sender has taken to send,
// which it is told under a short lock; a file's data counts as taken whole once
// its piece is handed to the sender, so during a large file the reader may be that
// file's length further ahead of the wire. Stopping it abandons the file being
// read and joins the thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

struct ArchiveList;

// How far the reader may be ahead of what the sender has taken, in bytes of the archive.
constexpr std::uint64_t CrcReadAheadBytes = 64ull << 20;

struct CrcReadAhead {
    const ArchiveList* List = nullptr;
    std::uint64_t First = 0; // The range: its first byte and its end.
    std::uint64_t End = 0;
    std::atomic<bool> Stop { false };
    std::mutex ProgressLock;
    std::condition_variable Progressed;
    std::uint64_t SenderPosition = 0; // Guarded by ProgressLock.
    std::thread Reader;

    ~CrcReadAhead();
};

// Starts the reader for the range [first, end) of the list's archive; null when the
// range holds no file larger than InlineFileLimit or no thread could start, and the
// sender then reads each CRC itself. The list must stay until the reader stops.
std::unique_ptr<CrcReadAhead> StartCrcReadAhead(const ArchiveList& list, std::uint64_t first, std::uint64_t end);

// Tells the reader how far the sender has taken the archive (the end of the last
// piece handed to it); nothing for a null reader.
void NoteSenderPosition(CrcReadAhead* ahead, std::uint64_t position);
