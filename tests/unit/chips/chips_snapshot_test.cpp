// The chips inside whole snapshots: which blocks each clock or decompressor
// cartridge writes, S-DD1 slices and an SPC7110 decompression that go on
// where they were, and a damaged "S71" refused with the machine unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../memory/cart_images.h"
#include "../snapshot/snapshot_fixture.h"
#include "bridge/core_settings.h"
#include "chips/spc7110.h"
#include "harness.h"
#include "memory/bus.h"

namespace {

using Bytes = std::vector<uint8_t>;
using corvid::test::CartImage;
using snapshot_test::BlockData;
using snapshot_test::FindBlock;
using snapshot_test::ListBlocks;
using snapshot_test::LoadSnapshot;
using snapshot_test::ReplaceBlock;
using snapshot_test::TakeSnapshot;

// CrvWriteBusByte takes the value first; this wrapper takes the address first.
void Poke(uint32_t address, uint8_t value) { CrvWriteBusByte(value, address); }

TEST(ChipSnapshot, EachCartridgeWritesItsBlocks)
{
    const struct {
        uint32_t size;
        bool high;
        uint8_t map, type;
        // Each row gives the image size, layout, map byte and the type byte written at header
        // 0x26, which together select the chips.
        const char *blocks;  // of S71, SRT, CLK
    } cases[] = {
        {0x300000, true, 0x3A, 0xF5, "S71"},
        {0x300000, true, 0x3A, 0xF9, "S71 CLK"},
        {0x100000, true, 0x35, 0x55, "SRT CLK"},
        {0x200000, false, 0x32, 0x43, ""},
    };
    for (const auto &c : cases) {
        corvid::test::Host host;
        CartImage cart(c.size, c.high, c.map);
        cart.at(0x26) = c.type;
        ASSERT_TRUE(host.loadROMImage(cart.image)) << std::hex << int(c.type);
        std::vector<snapshot_test::Block> blocks = ListBlocks(TakeSnapshot());
        std::string found;
        // The tags are gathered in a fixed order and joined with single spaces, so the string
        // compares exactly with the row's list.
        for (const char *tag : {"S71", "SRT", "CLK"})
            if (FindBlock(blocks, tag))
                found += found.empty() ? tag : std::string(" ") + tag;
        EXPECT_EQ(found, c.blocks) << std::hex << int(c.type);
    }
}

TEST(ChipSnapshot, SDD1SlicesComeBackWithTheRegisterArea)
{
    corvid::test::Host host;
    CartImage cart(0x600000, false, 0x32);
    cart.at(0x26) = 0x43;
    cart.image[0x501234] = 0x55;
    cart.image[0x201234] = 0x22;
    ASSERT_TRUE(host.loadROMImage(cart.image));
    ASSERT_EQ(CoreSettings.SDD1, 1);
    // With 0x0D the bank $E0 byte comes from image offset 0x501234, and with 0x02 from 0x201234.
    // Loading must restore both the register and the map it selected.
    Poke(0x4806, 0x0D);
    EXPECT_EQ(CrvReadBusByte(0xE01234), 0x55);
    Bytes saved = TakeSnapshot();
    Poke(0x4806, 0x02);
    EXPECT_EQ(CrvReadBusByte(0xE01234), 0x22);
    ASSERT_EQ(LoadSnapshot(saved), 1);
    EXPECT_EQ(CrvReadBusByte(0xE01234), 0x55);
}

class SPC7110Snapshot : public ::testing::Test {
protected:
    corvid::test::Host host;
    void SetUp() override
    {
        CartImage cart(0x300000, true, 0x3A);
        cart.at(0x26) = 0xF9;
        uint8_t *data = cart.image.data() + kSPC7110DataROMStart;
        // Directory entry 0 at the start of the data ROM.
        data[0] = 2;  // mode 2 from data offset $000100
        data[1] = 0x00;
        data[2] = 0x01;
        data[3] = 0x00;
        ASSERT_TRUE(host.loadROMImage(cart.image));
        for (uint16_t r = 0x4801; r <= 0x4805; r++)
            Poke(r, 0);
        Poke(0x4806, 0);
        // Five bytes are read so that the snapshot catches the decompression mid-stream.
        for (int i = 0; i < 5; i++)
            CrvReadBusByte(0x504800);
        Poke(0x4831, 0x01);
        // RestoredDecompressionGoesOn expects these writes to leave dx_offset at 0x200000 and high
        // SRAM mapped at $00:6000.
        Poke(0x4830, 0x80);
    }
    // Reads n decompressed bytes from the port at $50:4800.
    static Bytes Port(int n)
    {
        Bytes out;
        for (int i = 0; i < n; i++)
            out.push_back(CrvReadBusByte(0x504800));
        return out;
    }
};

TEST_F(SPC7110Snapshot, RestoredDecompressionGoesOn)
{
    Bytes saved = TakeSnapshot();
    ASSERT_EQ(BlockData(saved, "S71").size(), 219u);
    Bytes after = Port(20);
    // The registers are changed and the chip is reset, so only the load can bring back the 20
    // bytes read above.
    Poke(0x4831, 0x02);
    Poke(0x4830, 0x00);
    CrvResetSPC7110();
    ASSERT_EQ(LoadSnapshot(saved), 1);
    EXPECT_EQ(Port(20), after);
    EXPECT_EQ(SPC7110.dx_offset, 0x200000u);
    EXPECT_EQ(Memory.ReadBlockMap[CrvBlockOf(0x006000)], BlockEntry(BlkHighSRAM));
}

TEST_F(SPC7110Snapshot, DamagedBlockIsRefused)
{
    Bytes saved = TakeSnapshot();
    Bytes s71 = BlockData(saved, "S71");
    s71[155 + 2 * 3] = 60;  // context 3's row, past the table
    Memory.WorkRAM[0x0300] = 0x5A;
    // The pending length is recorded so that the refused load can be shown to leave the
    // decompressor untouched.
    uint32_t waiting = SPC7110.decomp.decomp_buffer_length;
    EXPECT_EQ(LoadSnapshot(ReplaceBlock(saved, "S71", s71)), -1);
    EXPECT_EQ(Memory.WorkRAM[0x0300], 0x5A) << "the machine changed";
    EXPECT_EQ(SPC7110.decomp.decomp_buffer_length, waiting);
}

}  // namespace
