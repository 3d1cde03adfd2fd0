// The DSP blocks inside whole snapshots of DSP cartridges: which block each
// variant writes, a restored chip that goes on where it was, and a block
// whose counters reach outside the chip refused with the machine unchanged.
#include <gtest/gtest.h>

#include "../memory/cart_images.h"
#include "../snapshot/snapshot_fixture.h"
#include "bridge/core_settings.h"
#include "chips/dsp.h"
#include "harness.h"
#include "memory/bus.h"

namespace {

using snapshot_test::BlockData;
using snapshot_test::FindBlock;
using snapshot_test::ListBlocks;
using snapshot_test::LoadSnapshot;
using snapshot_test::ReplaceBlock;
using snapshot_test::TakeSnapshot;

struct VariantCase {
    uint8_t type, map, licensee;
    uint8_t dsp;
    const char *block;  // null: none
};

TEST(DSPSnapshot, EachVariantWritesItsOwnBlock)
{
    const VariantCase cases[] = {
        {0x03, 0x20, 0x33, 1, "DP1"},
        {0x05, 0x20, 0x33, 2, "DP2"},
        {0x05, 0x30, 0xB2, 3, nullptr},
        {0x03, 0x30, 0x33, 4, "DP4"},
    };
    for (const VariantCase &c : cases) {
        corvid::test::Host host;
        corvid::test::CartImage cart(0x80000, false, c.map);
        cart.at(0x26) = c.type;
        cart.at(0x2A) = c.licensee;
        ASSERT_TRUE(host.loadROMImage(cart.image));
        ASSERT_EQ(CoreSettings.DSP, c.dsp);
        std::vector<snapshot_test::Block> blocks = ListBlocks(TakeSnapshot());
        for (const char *tag : {"DP1", "DP2", "DP4"}) {
            bool expected = c.block && std::string(tag) == c.block;
            EXPECT_EQ(FindBlock(blocks, tag) != nullptr, expected) << "DSP-" << int(c.dsp) << " " << tag;
        }
    }
}

class DSP1Snapshot : public ::testing::Test {
protected:
    corvid::test::Host host;
    void SetUp() override
    {
        ASSERT_TRUE(host.loadROM(CORVID_TEST_ROM_DIR "/dsp1_bus.sfc"));
        host.runFrames(2);
        ASSERT_EQ(Memory.WorkRAM[0x020F], 0xA5);
        // A multiply with its first factor in: the state a game can be saved in.
        for (uint8_t b : {0x00, 0x00, 0x40})
            CrvWriteBusByte(b, 0x308000);
    }
    static void FinishMultiply()
    {
        for (uint8_t b : {0x00, 0x20})
            CrvWriteBusByte(b, 0x308000);
    }
};

TEST_F(DSP1Snapshot, RestoredChipGoesOnWhereItWas)
{
    std::vector<uint8_t> saved = TakeSnapshot();
    ASSERT_EQ(BlockData(saved, "DP1").size(), kDSP1StateSize);
    CrvWriteBusByte(0x99, 0x308000);  // the next factor's low byte, then
    CrvResetDSP();                    // everything lost
    ASSERT_EQ(LoadSnapshot(saved), 1);
    EXPECT_EQ(DSP1.in_index, 2u);
    FinishMultiply();  // 0x4000 × 0x2000
    EXPECT_EQ(CrvReadBusByte(0x308000), 0x00);
    EXPECT_EQ(CrvReadBusByte(0x308000), 0x10);
}

TEST_F(DSP1Snapshot, BlockWithCountersOutsideTheChipIsRefused)
{
    std::vector<uint8_t> saved = TakeSnapshot();
    std::vector<uint8_t> dp1 = BlockData(saved, "DP1");
    dp1[7] = 0x40;  // in_index far past the parameter buffer
    std::vector<uint8_t> bad = ReplaceBlock(saved, "DP1", dp1);
    Memory.WorkRAM[0x0300] = 0x5A;
    EXPECT_EQ(LoadSnapshot(bad), -1);
    EXPECT_EQ(Memory.WorkRAM[0x0300], 0x5A) << "the machine changed";
    EXPECT_EQ(DSP1.in_index, 2u);
    FinishMultiply();
    EXPECT_EQ(CrvReadBusByte(0x308000), 0x00);
    EXPECT_EQ(CrvReadBusByte(0x308000), 0x10);
}

}  // namespace
