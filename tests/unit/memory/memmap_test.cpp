// Memory set-up and the shared map-building steps.
#include <gtest/gtest.h>

#include "chips/chip_hooks.h"
#include "harness.h"
#include "memory/memmap.h"
#include "ppu/ppu_state.h"

namespace {

// The block maps live in the global Memory, so SetUp clears them before every test; every BlkNone
// expectation below depends on starting from empty maps.
class MemMapTest : public ::testing::Test {
protected:
    corvid::test::Host host;
    void SetUp() override { CrvClearBlockMaps(Memory); }
};

TEST_F(MemMapTest, InitLaysOutTheBuffers)
{
    // 0xC08200 is 0x8000 bytes of register file, then 0xC00000 bytes of ROM image, then 0x200
    // more, so the ROM area runs 0xC00200 bytes to the end of the buffer.
    ASSERT_EQ(Memory.ROMBuffer.size(), 0xC08200u);
    EXPECT_EQ(Memory.RegisterFile, Memory.ROMBuffer.data());
    EXPECT_EQ(Memory.ROM, Memory.ROMBuffer.data() + 0x8000);
    EXPECT_EQ(Memory.BIOSImage, Memory.ROM + 0x300000);
    // OBC1Memory and BSXPSRAM are expected to be the same pointer, so those two areas overlap
    // inside the ROM buffer.
    EXPECT_EQ(Memory.OBC1Memory, Memory.ROM + 0x400000);
    EXPECT_EQ(Memory.BSXPSRAM, Memory.ROM + 0x400000);
    EXPECT_EQ(Memory.C4Memory, Memory.ROM + 0x410000);
    EXPECT_EQ(Memory.SRAMBuffer.size(), Memory.SRAMBufferSize);
    // The SuperFX register space is a view 0x3000 bytes into the register file, not a buffer of
    // its own.
    EXPECT_EQ(SuperFXConfig.RegisterSpace, Memory.RegisterFile + 0x3000);
    EXPECT_EQ(SuperFXConfig.ROMBanks, 64u);
    // All seven tile cache slots and their flag arrays must already be allocated.
    for (int i = 0; i < 7; i++) {
        EXPECT_NE(IPPU.TileCaches[i], nullptr);
        EXPECT_NE(IPPU.TileCacheFlags[i], nullptr);
    }
}

TEST_F(MemMapTest, SystemAreaAndWorkRAM)
{
    CrvMapSystemArea(Memory);
    CrvMapWorkRAM(Memory);
    // Blocks at 0x000000 and 0x7E2000 expect the same WorkRAM entry, and bank 7F expects one
    // 0x10000 bytes further into WorkRAM; 0x006000 and 0x400000 check that the gaps stay unmapped.
    struct Case {
        uint32_t address;
        BlockEntry entry;
    } cases[] = {
        {0x000000, CrvHostEntry(Memory.WorkRAM, 0)},
        {0x3F1FFF, CrvHostEntry(Memory.WorkRAM, 0)},
        {0x802000, BlkPPURegisters},
        {0xBF3FFF, BlkPPURegisters},
        {0x004000, BlkCPURegisters},
        {0x005FFF, BlkCPURegisters},
        {0x006000, BlkNone},
        {0x400000, BlkNone},
        {0x7E2000, CrvHostEntry(Memory.WorkRAM, 0)},
        {0x7F0000, CrvHostEntry(Memory.WorkRAM + 0x10000, 0)},
    };
    // The failing address is printed in hex so the cases can be told apart.
    for (const Case &c : cases)
        EXPECT_EQ(Memory.ReadBlockMap[CrvBlockOf(c.address)], c.entry) << std::hex << c.address;
}

// In every case 0x700000 and 0x7D7000 get SRAM and bank 7E never does; the two size codes decide
// only bank 70's upper half at 0x708000 and bank F0.
TEST_F(MemMapTest, LoROMSRAMBounds)
{
    struct Case {
        uint8_t rom_code, sram_code;
        bool high_half;
        bool banks_f0;
    } cases[] = {
        {10, 0, true, false},
        {12, 3, false, true},
        {10, 6, false, true},
        {11, 5, true, true},
    };
    for (const Case &c : cases) {
        // Cleared per case so that a mapping left by the previous case cannot satisfy this case's
        // expectations.
        CrvClearBlockMaps(Memory);
        Memory.ROMSizeCode = c.rom_code;
        Memory.SRAMSizeCode = c.sram_code;
        CrvMapLoROMSRAM(Memory);
        EXPECT_EQ(Memory.ReadBlockMap[CrvBlockOf(0x700000)], BlkLowSRAM);
        EXPECT_EQ(Memory.ReadBlockMap[CrvBlockOf(0x7D7000)], BlkLowSRAM);
        EXPECT_EQ(Memory.ReadBlockMap[CrvBlockOf(0x708000)] == BlkLowSRAM, c.high_half);
        EXPECT_EQ(Memory.ReadBlockMap[CrvBlockOf(0xF00000)] == BlkLowSRAM, c.banks_f0);
        EXPECT_EQ(Memory.ReadBlockMap[CrvBlockOf(0x7E0000)], BlkNone);
    }
}

// Each case probes one block the map type must give to the DSP and one nearby block that must stay
// unmapped; type 3 is probed at two places.
TEST_F(MemMapTest, DSPBlocksPerMapType)
{
    struct Case {
        int type;
        uint32_t inside, outside;
    } cases[] = {
        {0, 0x208000, 0x1F8000}, {1, 0xE00000, 0xE08000}, {2, 0x806000, 0x205000}, {3, 0xA06000, 0x207000},
        {3, 0x20B000, 0x20C000}, {4, 0x3FF000, 0x400000}, {5, 0xB08000, 0x2F8000},
    };
    for (const Case &c : cases) {
        CrvClearBlockMaps(Memory);
        DSPMapInfo.MapType = c.type;
        CrvMapDSPBlocks(Memory);
        EXPECT_EQ(Memory.ReadBlockMap[CrvBlockOf(c.inside)], BlkDSP) << c.type;
        EXPECT_EQ(Memory.ReadBlockMap[CrvBlockOf(c.outside)], BlkNone) << c.type;
    }
    CrvClearBlockMaps(Memory);
    // An unknown map type must map nothing: block indices 0 through 0xFFF all stay BlkNone, and
    // ASSERT stops at the first stray block.
    DSPMapInfo.MapType = 9;
    CrvMapDSPBlocks(Memory);
    for (uint32_t i = 0; i < 0x1000; i++)
        ASSERT_EQ(Memory.ReadBlockMap[i], BlkNone);
}

TEST_F(MemMapTest, SetaBlocks)
{
    // The address pairs pin both edges: 0x603000 is mapped but 0x604000 is not, and 0x6F7000 is
    // mapped but 0x6F8000 is not.
    CrvMapSetaBlocks(Memory);
    EXPECT_EQ(Memory.ReadBlockMap[CrvBlockOf(0x603000)], BlkSetaDSP);
    EXPECT_EQ(Memory.ReadBlockMap[CrvBlockOf(0x604000)], BlkNone);
    EXPECT_EQ(Memory.ReadBlockMap[CrvBlockOf(0x6F7000)], BlkSetaDSP);
    EXPECT_EQ(Memory.ReadBlockMap[CrvBlockOf(0x6F8000)], BlkNone);
}

// The last CrvMapRange argument is 1 for the ROM and the SPC7110 port and 0 for SRAM; after
// protection only the range mapped with 0 keeps its write entry, while the ROM read entry stays.
TEST_F(MemMapTest, ProtectROMKeepsReadsAndDropsWrites)
{
    CrvMapRange(Memory, 0x00, 0x00, 0x8000, 0xFFFF, CrvHostEntry(Memory.ROM, 0x8000), 1);
    CrvMapRange(Memory, 0x70, 0x70, 0x0000, 0x7FFF, BlkLowSRAM, 0);
    CrvMapRange(Memory, 0x50, 0x50, 0x0000, 0x0FFF, BlkSPC7110DataPort, 1);
    CrvProtectROMFromWrites(Memory);
    EXPECT_EQ(Memory.ReadBlockMap[CrvBlockOf(0x008000)], CrvHostEntry(Memory.ROM, 0x8000));
    EXPECT_EQ(Memory.WriteBlockMap[CrvBlockOf(0x008000)], BlkNone);
    EXPECT_EQ(Memory.WriteBlockMap[CrvBlockOf(0x700000)], BlkLowSRAM);
    EXPECT_EQ(Memory.WriteBlockMap[CrvBlockOf(0x500000)], BlkNone);
}

}  // namespace
