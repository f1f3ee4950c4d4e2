/*
 * Remembers file CRCs in two maps and lets one caller at a time compute a missing one. ClaimCrc
 * answers from either map or records a claim. A caller told Yours must end it with StoreCrc or
 * AbandonCrc, or later callers keep getting Busy. Both wake WaitForCrc, which hands back no CRC,
 * so its caller has to claim again.
 */
#include "server/archives/CrcCache.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace {

struct CrcKey {
    std::uint64_t Device, Inode, Size;
    std::int64_t ModifiedSeconds, ChangedSeconds;
    std::uint32_t ModifiedNanoseconds, ChangedNanoseconds;

    bool operator==(const CrcKey&) const = default;
};

struct CrcKeyHash {
    std::size_t operator()(const CrcKey& key) const
    {
        // Mixes of the fields that differ between files and between versions.
        std::uint64_t hash = key.Inode * 0x9E3779B97F4A7C15ull;
        // ChangedSeconds is not mixed in: versions that differ only there share a hash, and the
        // key's equality tells them apart.
        for (std::uint64_t field : { key.Device, key.Size, static_cast<std::uint64_t>(key.ModifiedSeconds),
                 std::uint64_t { key.ModifiedNanoseconds }, std::uint64_t { key.ChangedNanoseconds } })
            hash = (hash ^ field) * 0x100000001B3ull;
        return static_cast<std::size_t>(hash ^ (hash >> 29));
    }
};

CrcKey KeyOf(const platform::files::FileFacts& file)
{
    return CrcKey { file.Device, file.Inode, file.Size, file.ModifiedSeconds, file.ChangedSeconds,
        file.ModifiedNanoseconds, file.ChangedNanoseconds };
}

std::mutex TableLock;
std::condition_variable ClaimEnded;
// Guarded by TableLock: the newer and the older half of the table, and the CRCs
// being computed.
std::unordered_map<CrcKey, std::uint32_t, CrcKeyHash> Newer, Older;
std::unordered_set<CrcKey, CrcKeyHash> Claimed;

void Keep(const CrcKey& key, std::uint32_t crc)
{
    // With 65536 CRCs in Newer, the next call drops what Older held, moves those 65536 there and
    // leaves Newer with one.
    if (Newer.size() >= CrcCacheGeneration) {
        Older = std::move(Newer);
        Newer.clear();
    }
    Newer[key] = crc;
}

}

CrcClaim ClaimCrc(const platform::files::FileFacts& file, std::uint32_t* crc)
{
    const CrcKey key = KeyOf(file);
    std::lock_guard guard(TableLock);
    if (auto found = Newer.find(key); found != Newer.end()) {
        *crc = found->second;
        return CrcClaim::Known;
    }
    if (auto found = Older.find(key); found != Older.end()) {
        *crc = found->second;
        // Erased before Keep, which may replace the whole of Older and leave found dangling.
        Older.erase(found);
        Keep(key, *crc); // Used again: it moves to the newer half.
        return CrcClaim::Known;
    }
    return Claimed.insert(key).second ? CrcClaim::Yours : CrcClaim::Busy;
}

void StoreCrc(const platform::files::FileFacts& file, std::uint32_t crc)
{
    const CrcKey key = KeyOf(file);
    {
        std::lock_guard guard(TableLock);
        // Stored and unclaimed under one lock, so that no caller finds the file neither known nor
        // claimed and computes it again.
        Keep(key, crc);
        Claimed.erase(key);
    }
    ClaimEnded.notify_all();
}

void AbandonCrc(const platform::files::FileFacts& file)
{
    {
        std::lock_guard guard(TableLock);
        Claimed.erase(KeyOf(file));
    }
    ClaimEnded.notify_all();
}

void WaitForCrc(const platform::files::FileFacts& file, std::uint32_t milliseconds)
{
    const CrcKey key = KeyOf(file);
    // One condition serves every file, so a wake for another file's claim only tests this key
    // again.
    std::unique_lock guard(TableLock);
    (void)ClaimEnded.wait_for(
        guard, std::chrono::milliseconds(milliseconds), [&key] { return !Claimed.contains(key); });
}

void ForgetCrcs()
{
    // Claims stay, so a CRC being computed meanwhile is still stored afterwards.
    std::lock_guard guard(TableLock);
    Newer.clear();
    Older.clear();
}
