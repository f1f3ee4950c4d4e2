// The CRC table's bound: it keeps the CRCs of the last one to two generations of
// files stored, drops older ones, and keeps a CRC that was used again meanwhile.
#include "server/archives/CrcCache.h"

#include <gtest/gtest.h>

namespace {

// A version of a file that no other test's file is: the inode alone tells them apart.
platform::files::FileFacts FactsOf(std::uint64_t inode)
{
    return platform::files::FileFacts { 1000, 1614834367, 0, 0xFFFF0000, inode, 1614834367, 0 };
}

std::uint32_t CrcOf(std::uint64_t inode)
{
    return static_cast<std::uint32_t>(inode * 2654435761u);
}

void StoreFrom(std::uint64_t first, std::uint64_t count)
{
    for (std::uint64_t inode = first; inode < first + count; ++inode)
        StoreCrc(FactsOf(inode), CrcOf(inode));
}

// Whether the table gives the inode's CRC; a claim it hands out is abandoned again.
bool Knows(std::uint64_t inode)
{
    std::uint32_t crc = 0;
    const CrcClaim claim = ClaimCrc(FactsOf(inode), &crc);
    if (claim == CrcClaim::Yours)
        AbandonCrc(FactsOf(inode));
    EXPECT_NE(claim, CrcClaim::Busy) << inode;
    EXPECT_TRUE(claim != CrcClaim::Known || crc == CrcOf(inode)) << inode;
    return claim == CrcClaim::Known;
}

}

// Three generations go in, and between the second and the third the first's
// inode 5 is used again: the first generation is gone but for it, the second is
// gone with the turnover that the third caused, and the third is all there.
TEST(CrcCache, KeepsTheRecentGenerationsAndWhatWasUsedAgain)
{
    constexpr std::uint64_t Generation = CrcCacheGeneration;
    constexpr std::uint64_t Reused = 5;
    ForgetCrcs();
    StoreFrom(0, 2 * Generation);
    EXPECT_TRUE(Knows(Reused));
    StoreFrom(2 * Generation, Generation);

    for (std::uint64_t inode = 0; inode < 2 * Generation; inode += 97) {
        if (inode != Reused) {
            EXPECT_FALSE(Knows(inode)) << inode;
        }
    }
    EXPECT_FALSE(Knows(2 * Generation - 1));
    EXPECT_TRUE(Knows(Reused));
    for (std::uint64_t inode = 2 * Generation; inode < 3 * Generation; inode += 97)
        EXPECT_TRUE(Knows(inode)) << inode;
    EXPECT_TRUE(Knows(3 * Generation - 1));
    ForgetCrcs();
}
