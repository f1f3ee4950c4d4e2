// ExtendCrc32, CrcOfOpenFile and ReadCrcAhead: the CRCs of whole files, read once.
#include "server/archives/FileCrc.h"

#include "platform/net/Sockets.h"
#include "server/archives/CrcCache.h"

#include <algorithm>
#include <atomic>
#include <libdeflate.h>

namespace files = platform::files;

namespace {

// How often a request waiting for another's CRC looks at its own connection.
constexpr std::uint32_t ClaimWaitInterval = 100; // Milliseconds.

// Shared by all threads that read for a CRC. A bare tally that orders no other data, so relaxed
// operations suffice.
std::atomic<std::uint64_t> BytesRead { 0 };

// Stands in for a stop flag where the caller has none, so that such a read runs to its end or its
// failure.
const std::atomic<bool> NeverStop { false };

// Reads the whole file through the buffer; false when it ends early, a read fails
// or stop is set.
bool ComputeCrc(int file, std::uint64_t size, unsigned char* buffer, std::size_t capacity, std::uint32_t* crc,
    const std::atomic<bool>& stop = NeverStop)
{
    std::uint32_t value = 0;
    for (std::uint64_t offset = 0; offset < size;) {
        if (stop.load(std::memory_order_relaxed))
            return false;
        // The smaller of the two is taken in 64 bits, before the cast. With a buffer of 262,144
        // bytes, a file of 600,000 is asked for as 262,144, 262,144 and 75,712. A short read is no
        // failure: the next one starts where it ended.
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, size - offset));
        const std::size_t got = files::ReadAt(file, offset, buffer, want);
        if (got == 0)
            return false;
        BytesRead.fetch_add(got, std::memory_order_relaxed);
        value = ExtendCrc32(value, buffer, got);
        offset += got;
    }
    *crc = value;
    return true;
}

bool ConnectionFailed(int socket)
{
    return socket != platform::net::NoSocket && platform::net::ReadPeerProgress(socket).Lost;
}

}

std::uint32_t ExtendCrc32(std::uint32_t crc, const void* data, std::size_t length)
{
    return libdeflate_crc32(crc, data, length);
}

// Device and inode tell apart a file put in another's place under the same size and times.
bool SameVersion(const files::FileFacts& left, const files::FileFacts& right)
{
    return left.Size == right.Size && left.ModifiedSeconds == right.ModifiedSeconds
        && left.ModifiedNanoseconds == right.ModifiedNanoseconds && left.Device == right.Device
        && left.Inode == right.Inode && left.ChangedSeconds == right.ChangedSeconds
        && left.ChangedNanoseconds == right.ChangedNanoseconds;
}

// *crc counts only with Known: on FileChanged it may already hold the sum of a read that the
// second look at the facts then rejected.
CrcOutcome CrcOfOpenFile(int file, const files::FileFacts& facts, unsigned char* buffer, std::size_t capacity,
    int socket, std::uint32_t* crc)
{
    if (facts.Size == 0) {
        *crc = 0;
        return CrcOutcome::Known;
    }
    // After each wait the claim is tried again: it may now be Known, still Busy, or, if its holder
    // abandoned it, ours to compute.
    for (;;) {
        switch (ClaimCrc(facts, crc)) {
        case CrcClaim::Known:
            return CrcOutcome::Known;
        case CrcClaim::Yours:
            // A file changed while it was read gives no CRC of any one version.
            if (!ComputeCrc(file, facts.Size, buffer, capacity, crc)
                || !SameVersion(files::GetFileFacts(file), facts)) {
                // A claim of ours ends in AbandonCrc or StoreCrc on every path, since others may
                // be waiting on it.
                AbandonCrc(facts);
                return CrcOutcome::FileChanged;
            }
            StoreCrc(facts, *crc);
            return CrcOutcome::Known;
        case CrcClaim::Busy:
            if (ConnectionFailed(socket))
                return CrcOutcome::ConnectionLost;
            WaitForCrc(facts, ClaimWaitInterval);
            break;
        }
    }
}

// Unlike CrcOfOpenFile, never waits: a CRC known or claimed elsewhere is left alone, and the
// result goes only into the table.
void ReadCrcAhead(
    int file, const files::FileFacts& facts, unsigned char* buffer, std::size_t capacity, const std::atomic<bool>& stop)
{
    std::uint32_t crc = 0;
    if (facts.Size == 0 || ClaimCrc(facts, &crc) != CrcClaim::Yours)
        return;
    // A stopped read also ends in AbandonCrc, giving the claim up.
    if (ComputeCrc(file, facts.Size, buffer, capacity, &crc, stop) && SameVersion(files::GetFileFacts(file), facts))
        StoreCrc(facts, crc);
    else
        AbandonCrc(facts);
}

std::uint64_t CrcBytesRead()
{
    return BytesRead.load(std::memory_order_relaxed);
}
