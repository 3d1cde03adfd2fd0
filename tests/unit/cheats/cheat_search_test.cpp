// The RAM search over work RAM, battery RAM and the register window.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "cheats_fixture.h"

namespace corvid::test {
namespace {

// Zeroes work RAM, battery RAM and the register window, then resets the search, so each test
// starts with every position a candidate and every watched value zero.
class CheatSearch : public CheatFixture {
protected:
    void SetUp() override
    {
        CheatFixture::SetUp();
        std::memset(Memory.WorkRAM, 0, kCheatSearchRAMBytes);
        std::memset(Memory.SRAM, 0, 0x80000);
        // The window starts kCheatSearchRegisterOffset bytes into the register file, so register
        // byte 0x3004 is window byte 4 and search position 0x30004 in the first test.
        std::memset(Memory.RegisterFile + kCheatSearchRegisterOffset, 0, kCheatSearchRegisterBytes);
        // The reset records current memory as the watched values; the Equal search below relies on
        // WorkRAM[0x100] being 1 when it reset. Resetting before the clearing would therefore
        // record stale bytes.
        CrvCheatSearchReset(Cheat.Search);
    }

    // Sums the candidate flag over every position: 0x0-0x1FFFF for work RAM, 0x20000-0x2FFFF for
    // battery RAM, then the register window up to 0x31FFF.
    static int CountSet()
    {
        int n = 0;
        for (uint32_t i = 0; i < kCheatSearchPositions; i++)
            n += CrvCheatCandidateSet(Cheat.Search, i);
        return n;
    }
};

TEST_F(CheatSearch, ByChangeComparesWithTheSnapshot)
{
    Memory.WorkRAM[0x100] = 1;
    Memory.SRAM[0x20] = 2;
    Memory.RegisterFile[0x3004] = 3;
    // Size code 0 compares single bytes with the values recorded at SetUp; only the three changed
    // bytes now differ from those zeros.
    CrvCheatSearchByChange(Cheat.Search, CheatNotEqual, 0, false, false);
    EXPECT_EQ(CountSet(), 3);
    EXPECT_TRUE(CrvCheatCandidateSet(Cheat.Search, 0x100));
    EXPECT_TRUE(CrvCheatCandidateSet(Cheat.Search, 0x20020));
    EXPECT_TRUE(CrvCheatCandidateSet(Cheat.Search, 0x30004));

    CrvCheatSearchReset(Cheat.Search);
    Memory.WorkRAM[0x100] = 0;
    // The reset recorded WorkRAM[0x100] as 1, so writing 0 makes it the one position that no
    // longer equals its watched value.
    CrvCheatSearchByChange(Cheat.Search, CheatEqual, 0, false, false);
    EXPECT_EQ(CountSet(), static_cast<int>(kCheatSearchPositions) - 1);
    EXPECT_FALSE(CrvCheatCandidateSet(Cheat.Search, 0x100));

    // Greater, with the update flag: each surviving location's first byte
    // becomes the new watched value.
    CrvCheatSearchReset(Cheat.Search);
    Memory.WorkRAM[0x200] = 5;
    CrvCheatSearchByChange(Cheat.Search, CheatGreater, 0, false, true);
    EXPECT_EQ(CountSet(), 1);
    EXPECT_EQ(Cheat.Search.WatchRAM[0x200], 5);
    // Nothing has grown past the refreshed watched value of 5, so the second Greater search
    // empties the list.
    CrvCheatSearchByChange(Cheat.Search, CheatGreater, 0, false, false);
    EXPECT_EQ(CountSet(), 0);
}

// Address -1 matches no index, so NotEqual keeps each position whose value fits inside its region.
// A value of size code s spans s+1 bytes, so the last s positions of each region must drop out.
TEST_F(CheatSearch, WideValuesNeverRunPastTheirRegion)
{
    for (int size_code = 0; size_code < 4; size_code++) {
        SCOPED_TRACE(size_code);
        CrvCheatSearchReset(Cheat.Search);
        CrvCheatSearchByAddress(Cheat.Search, CheatNotEqual, size_code, -1, false);
        const uint32_t ends[] = {kCheatSearchRAMBytes, (kCheatSearchRAMBytes + kCheatSearchSRAMBytes),
                                 kCheatSearchPositions};
        const uint32_t lengths[] = {kCheatSearchRAMBytes, kCheatSearchSRAMBytes, kCheatSearchRegisterBytes};
        for (int r = 0; r < 3; r++) {
            // Region r ends one byte before ends[r]. For r = 1 that is 0x20000 + 0x10000 - 1 =
            // 0x2FFFF, and with size code 1 the last start kept is 0x2FFFE.
            const uint32_t last = (r == 0 ? 0 : ends[r - 1]) + lengths[r] - 1;
            EXPECT_TRUE(CrvCheatCandidateSet(Cheat.Search, last - size_code)) << "region " << r;
            for (int k = 0; k < size_code; k++)
                EXPECT_FALSE(CrvCheatCandidateSet(Cheat.Search, last - k)) << "region " << r;
        }
    }
    CrvCheatSearchReset(Cheat.Search);
    CrvCheatSearchByAddress(Cheat.Search, CheatNotEqual, 1, -1, false);
    EXPECT_FALSE(CrvCheatCandidateSet(Cheat.Search, 0x1FFFF));
    EXPECT_FALSE(CrvCheatCandidateSet(Cheat.Search, 0x2FFFF));
    EXPECT_FALSE(CrvCheatCandidateSet(Cheat.Search, 0x31FFF));
    EXPECT_TRUE(CrvCheatCandidateSet(Cheat.Search, 0x1FFFE));
}

// One ByValue search at work RAM 0x40: the little-endian bytes, size code, signedness, comparison,
// searched value and whether position 0x40 must survive.
struct ValueCase {
    std::vector<uint8_t> bytes;
    int32_t size_code;
    bool is_signed;
    int32_t compare;
    uint32_t value;
    bool kept;
};

TEST_F(CheatSearch, ByValueSignedAndUnsigned)
{
    // Signed reads sign-extend from the value's width, so 0xFF is -1 as one byte and 0x800000 is
    // -8388608 as three bytes. Unsigned reads keep 255 and 0x800000.
    const ValueCase cases[] = {
        {{0xFF}, 0, true, CheatEqual, 0xFFFFFFFF, true},
        {{0xFF}, 0, false, CheatEqual, 255, true},
        {{0xFF}, 0, false, CheatEqual, 0xFFFFFFFF, false},
        {{0xFF}, 0, true, CheatLess, 0, true},
        {{0xFF}, 0, false, CheatLess, 300, true},
        {{0x00, 0x00, 0x80}, 2, true, CheatEqual, static_cast<uint32_t>(-8388608), true},
        {{0x00, 0x00, 0x80}, 2, false, CheatEqual, 0x800000, true},
        {{0x34, 0x12}, 1, false, CheatEqual, 0x1234, true},
        {{0x34, 0x12}, 1, false, CheatGreaterOrEqual, 0x1235, false},
        {{0x78, 0x56, 0x34, 0x12}, 3, false, CheatEqual, 0x12345678, true},
        {{0x00, 0x00, 0x00, 0x80}, 3, true, CheatLessOrEqual, 0, true},
        {{0x00, 0x00, 0x00, 0x80}, 7, false, CheatGreater, 0x7FFFFFFF, true},  // sizes above 3: 4 bytes
        {{0x05}, 0, false, 99, 5, false},                                      // unknown compare: not equal
    };
    for (const ValueCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << "size " << c.size_code << " signed " << c.is_signed << " compare "
                                          << c.compare << " value " << c.value);
        // Clears eight bytes first so that bytes left by a longer earlier case cannot join a wider
        // read.
        std::memset(Memory.WorkRAM + 0x40, 0, 8);
        std::memcpy(Memory.WorkRAM + 0x40, c.bytes.data(), c.bytes.size());
        // Puts position 0x40 back on the list, since an earlier case may have dropped it.
        CrvCheatSearchReset(Cheat.Search);
        CrvCheatSearchByValue(Cheat.Search, c.compare, c.size_code, c.value, c.is_signed, false);
        EXPECT_EQ(CrvCheatCandidateSet(Cheat.Search, 0x40), c.kept);
    }
}

TEST_F(CheatSearch, ByAddressTakesIndexesAndShownAddresses)
{
    // 0x20000 is compared as an index, so exactly the work-RAM positions lie below it.
    CrvCheatSearchByAddress(Cheat.Search, CheatLess, 0, 0x20000, false);
    EXPECT_EQ(CountSet(), static_cast<int>(kCheatSearchRAMBytes));
    EXPECT_TRUE(CrvCheatCandidateSet(Cheat.Search, 0x1FFFF));

    // Candidates are shown at 0x7E0000 + index; typing that back finds them.
    const std::pair<uint32_t, uint32_t> shown[] = {
        {0x7E0123, 0x123}, {0x7FFFFF, 0x1FFFF}, {0x800010, 0x20010}, {0x810005, 0x30005}};
    for (const auto &[address, index] : shown) {
        CrvCheatSearchReset(Cheat.Search);
        CrvCheatSearchByAddress(Cheat.Search, CheatEqual, 0, address, false);
        EXPECT_EQ(CountSet(), 1) << std::hex << address;
        EXPECT_TRUE(CrvCheatCandidateSet(Cheat.Search, index)) << std::hex << address;
    }
    CrvCheatSearchReset(Cheat.Search);
    // 0x800000 is shown position 0x20000, the first battery-RAM index, so battery RAM and the
    // register window remain.
    CrvCheatSearchByAddress(Cheat.Search, CheatGreaterOrEqual, 0, 0x800000, false);
    EXPECT_EQ(CountSet(), static_cast<int>(kCheatSearchSRAMBytes + kCheatSearchRegisterBytes));
}

TEST_F(CheatSearch, NothingIsACandidateBeforeTheFirstReset)
{
    // std::make_unique value-initializes the state and the region pointers are filled by hand.
    // Without a reset, no position is a candidate even for a search that every index passes.
    auto fresh = std::make_unique<CheatSearchState>();
    fresh->RAM = Memory.WorkRAM;
    fresh->SRAM = Memory.SRAM;
    fresh->Registers = Memory.RegisterFile + kCheatSearchRegisterOffset;
    CrvCheatSearchByAddress(*fresh, CheatNotEqual, 0, -1, false);
    for (uint32_t i = 0; i < kCheatSearchPositions; i++)
        ASSERT_FALSE(CrvCheatCandidateSet(*fresh, i)) << i;
}

}  // namespace
}  // namespace corvid::test
