// The guessing table on its own, at chosen tick counts: the window and the refusal
// across a wrap of the tick count, and a crowd of addresses past the table's size,
// which is refused together rather than never.
#include "server/routing/LinkGuesses.h"

#include <gtest/gtest.h>

namespace {

class LinkGuesses : public testing::Test {
protected:
    void SetUp() override { SetGuessLimits(MissesAllowed, GuessRefusal); }
    void TearDown() override { SetGuessLimits(MissesAllowed, GuessRefusal); }
};

}

TEST_F(LinkGuesses, TheWindowAndTheRefusalHoldAcrossAWrapOfTheTickCount)
{
    const std::uint32_t start = 0xFFFFFFFFu - 30'000; // The count wraps 30 s in.
    for (std::uint32_t i = 0; i < MissesAllowed; ++i)
        EXPECT_EQ(CountMissingKey(7, start + i * 2'000), GuessVerdict::NotFound) << i;
    // The 21st within the minute: 40 s after the first, 10 s past the wrap.
    const std::uint32_t refusedAt = start + 40'000;
    EXPECT_EQ(CountMissingKey(7, refusedAt), GuessVerdict::RefusalStarts);
    EXPECT_EQ(CountMissingKey(7, refusedAt + 59'999), GuessVerdict::Refused);
    EXPECT_EQ(CountMissingKey(7, refusedAt + 60'000), GuessVerdict::NotFound);

    // Misses spread wider than the window never add up to a refusal.
    for (std::uint32_t i = 0; i < 3 * MissesAllowed; ++i)
        EXPECT_EQ(CountMissingKey(8, start + i * 4'000), GuessVerdict::NotFound) << i;
}

TEST_F(LinkGuesses, AHolderOfTheKeyIsNeverRefusedUntilTenMinutesAfterItsLastUse)
{
    NoteLinkHolder(9, 1'000);
    for (std::uint32_t i = 0; i < 3 * MissesAllowed; ++i)
        EXPECT_EQ(CountMissingKey(9, 2'000 + i), GuessVerdict::NotFound);
    // Ten minutes on, its misses count like anyone's.
    const std::uint32_t later = 1'000 + LinkHolderTime;
    for (std::uint32_t i = 0; i < MissesAllowed; ++i)
        EXPECT_EQ(CountMissingKey(9, later + i), GuessVerdict::NotFound);
    EXPECT_EQ(CountMissingKey(9, later + MissesAllowed), GuessVerdict::RefusalStarts);
    // Sending the key again ends what its refusal would still hold back.
    NoteLinkHolder(9, later + MissesAllowed + 1);
    EXPECT_EQ(CountMissingKey(9, later + MissesAllowed + 2), GuessVerdict::NotFound);
}

TEST_F(LinkGuesses, AddressesPastTheFullTableAreCountedTogether)
{
    // Every place taken by an address whose miss still matters.
    for (std::uint32_t address = 1; address <= GuessTableLimit; ++address)
        ASSERT_EQ(CountMissingKey(address, 100), GuessVerdict::NotFound);
    const std::uint32_t crowd = 1'000'000;
    for (std::uint32_t i = 0; i < MissesAllowed; ++i)
        EXPECT_EQ(CountMissingKey(crowd + i, 200), GuessVerdict::NotFound) << i;
    EXPECT_EQ(CountMissingKey(crowd + MissesAllowed, 200), GuessVerdict::RefusalStarts);
    EXPECT_EQ(CountMissingKey(crowd + 5'000, 300), GuessVerdict::Refused);
    // The addresses in the table keep their own counts meanwhile.
    EXPECT_EQ(CountMissingKey(1, 300), GuessVerdict::NotFound);
    // Once the table's misses are past their window, a new address gets a place of
    // its own again.
    EXPECT_EQ(CountMissingKey(crowd + 6'000, 100 + GuessWindow), GuessVerdict::NotFound);
}
