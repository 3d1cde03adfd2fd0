// Cartridge memory-map builders and the ROM mirroring rule.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "bridge/core_settings.h"
#include "chips/chip_hooks.h"
#include "cpu/cpu_state.h"
#include "harness.h"
#include "memory/bus.h"
#include "memory/map_builders.h"
#include "sa1/sa1.h"

namespace {

// Returned by both ROMOffset and SRAMOffset when the address does not point into that region.
constexpr int64_t kNotROM = -1;

struct MirrorCase {
    uint32_t size, offset, expected;
};

TEST(MirrorOffset, FoldsOffsetsIntoImagesOfAnySize)
{
    // The sizes include values that are not powers of two (0x300000, 0x180000, 0x500000), zero,
    // and an image smaller than one bank. A zero size turns every offset into 0.
    const MirrorCase cases[] = {
        {0x300000, 0x380000, 0x280000},
        {0x180000, 0x1F8000, 0x178000},
        {0x100000, 0x100000, 0},
        {0x600000, 0xC00000, 0x400000},
        {0x300000, 0xF00000, 0x200000},
        {0x300000, 0xC00000, 0},
        {0x100000, 0x8000, 0x8000},
        {0x100000, 0x7F8000, 0xF8000},
        {0, 0x123456, 0},
        {0, 0, 0},
        {0x2000, 0x8000, 0},
        {0x500000, 0x7F0000, 0x4F0000},
    };
    for (const MirrorCase &c : cases)
        EXPECT_EQ(CrvMirrorOffset(c.size, c.offset), c.expected) << std::hex << c.size << " " << c.offset;
}

class MapBuilderTest : public ::testing::Test {
protected:
    corvid::test::Host host;

    void SetUp() override
    {
        // Memory, DSPMapInfo and the settings are globals that every test shares, so each test
        // starts from these size codes and from empty maps.
        CrvClearBlockMaps(Memory);
        Memory.ROMSizeCode = 10;
        Memory.SRAMSizeCode = 3;
        Memory.LargeLayout = 0;
        Memory.MultiCart = {};
        DSPMapInfo = {};
    }

    void Build(void (*builder)(MemoryMap &), uint32_t size)
    {
        Memory.ImageSize = size;
        // Clearing before each build lets a test run several builders one after another without
        // leftover blocks.
        CrvClearBlockMaps(Memory);
        builder(Memory);
    }

    static uint8_t *Pointer(const BlockEntry *map, uint32_t a)
    {
        BlockEntry e = map[CrvBlockOf(a)];
        // Entries below BlkFirstHostPointer are handler codes with no memory behind them. A host
        // pointer entry is based on the bank, so the address's low 16 bits are added to it. For
        // LoROM $008000 to read offset 0, the entry must point 0x8000 bytes before Memory.ROM.
        return e >= BlkFirstHostPointer ? CrvEntryPointer(e) + (a & 0xFFFF) : nullptr;
    }
    // Image offset that address a reads, or kNotROM.
    static int64_t ROMOffset(uint32_t a)
    {
        uint8_t *p = Pointer(Memory.ReadBlockMap, a);
        // Bounded by kMaxImageSize and not by ImageSize, so copies that a builder places past the
        // image, such as the Super FX view, still count as ROM.
        if (!p || p < Memory.ROM || p >= Memory.ROM + kMaxImageSize)
            return kNotROM;
        return p - Memory.ROM;
    }
    static int64_t SRAMOffset(uint32_t a)
    {
        uint8_t *p = Pointer(Memory.ReadBlockMap, a);
        if (!p || p < Memory.SRAM || p >= Memory.SRAM + Memory.SRAMBufferSize)
            return kNotROM;
        return p - Memory.SRAM;
    }
    static BlockEntry Read(uint32_t a) { return Memory.ReadBlockMap[CrvBlockOf(a)]; }
    static BlockEntry Write(uint32_t a) { return Memory.WriteBlockMap[CrvBlockOf(a)]; }
};

struct OffsetCase {
    uint32_t address;
    int64_t offset;
};

void ExpectOffsets(std::initializer_list<OffsetCase> cases, int64_t (*look)(uint32_t))
{
    for (const OffsetCase &c : cases)
        EXPECT_EQ(look(c.address), c.offset) << "at $" << std::hex << c.address;
}

TEST_F(MapBuilderTest, LoROMOneMegabyteMirrorsAndProtectsROM)
{
    Build(Map_LoROMMap, 0x100000);
    // In bank $40 both halves read offset 0. $6F0000 gives 0x6F*0x8000 = 0x378000, which folds to
    // 0x78000 in 1 MiB. $9F8000 loses bit 7 of the bank and gives 0x1F*0x8000 = 0xF8000.
    ExpectOffsets({{0x008000, 0},
                   {0x01FFFF, 0xFFFF},
                   {0x208000, 0},
                   {0x408000, 0},
                   {0x400000, 0},
                   {0x418000, 0x8000},
                   {0xC08000, 0},
                   {0xC00123, 0x123},
                   {0x9F8000, 0xF8000},
                   {0x6F0000, 0x78000}},
                  ROMOffset);
    EXPECT_EQ(Read(0xC08000), Read(0x408000));
    // ROM is read-only: the write map has no entry where the read map has ROM.
    EXPECT_EQ(Write(0x008000), BlockEntry(BlkNone));
    EXPECT_EQ(Read(0x002000), BlockEntry(BlkPPURegisters));
    EXPECT_EQ(Read(0x004000), BlockEntry(BlkCPURegisters));
    EXPECT_EQ(Pointer(Memory.ReadBlockMap, 0x7E2000), Memory.WorkRAM + 0x2000);
    EXPECT_EQ(Pointer(Memory.WriteBlockMap, 0x7F0000), Memory.WorkRAM + 0x10000);
}

TEST_F(MapBuilderTest, LoROMBatteryRAMBoundsFollowTheSizeCodes)
{
    Memory.ROMSizeCode = 12;
    Build(Map_LoROMMap, 0x400000);
    // With a 4 MiB image and size code 12, the upper half of bank $70 is ROM (0x70*0x8000 =
    // 0x380000), and only the lower half is battery RAM.
    EXPECT_EQ(ROMOffset(0x708000), CrvMirrorOffset(0x400000, 0x380000));
    EXPECT_EQ(Read(0x700000), BlockEntry(BlkLowSRAM));
    EXPECT_EQ(Read(0xF00000), BlockEntry(BlkLowSRAM));

    Memory.ROMSizeCode = 10;
    Memory.SRAMSizeCode = 3;
    Build(Map_LoROMMap, 0x100000);
    // With the smaller size codes, battery RAM also covers the upper half of $70 and reaches bank
    // $7D.
    EXPECT_EQ(Read(0x708000), BlockEntry(BlkLowSRAM));
    EXPECT_EQ(Write(0x7DF000), BlockEntry(BlkLowSRAM));

    Memory.SRAMSizeCode = 0;
    Build(Map_LoROMMap, 0x100000);
    EXPECT_EQ(Read(0x700000), BlockEntry(BlkLowSRAM));
    // Even with SRAM size code 0, $700000 is still battery RAM, and bank $F0 reads ROM like bank
    // $70.
    EXPECT_EQ(ROMOffset(0xF00000), CrvMirrorOffset(0x100000, 0x380000));
}

struct ChipCase {
    uint8_t dsp, c4, obc1, seta;
    uint32_t address;
    BlockEntry expected;
};

TEST_F(MapBuilderTest, LoROMChipBlocksDSPFirst)
{
    // Every case enables the chips after it in the list as well, which shows the priority: DSP,
    // then C4, then OBC1, then Seta value 3.
    const ChipCase cases[] = {
        {1, 1, 1, 3, 0x208000, BlkDSP},           // DSP map type 0 wins over the others
        {1, 1, 1, 3, 0x006000, BlkNone},          // ...so no C4/OBC1 at $6000
        {1, 1, 1, 3, 0x003000, BlkPPURegisters},  // ...and no ST018 at $3000
        {0, 1, 1, 3, 0x806000, BlkC4},           {0, 0, 1, 3, 0x3F7000, BlkOBC1},
        {0, 0, 0, 3, 0xBF3000, BlkST018},        {0, 0, 0, 1, 0x003000, BlkPPURegisters},
    };
    for (const ChipCase &c : cases) {
        CoreSettings.DSP = c.dsp;
        CoreSettings.C4 = c.c4;
        CoreSettings.OBC1 = c.obc1;
        CoreSettings.Seta = c.seta;
        Build(Map_LoROMMap, 0x100000);
        EXPECT_EQ(Read(c.address), c.expected) << "at $" << std::hex << c.address;
        // The read and write maps must both route the block to the chip.
        EXPECT_EQ(Write(c.address), c.expected);
    }
}

TEST_F(MapBuilderTest, LowROMVariants)
{
    Build(Map_JumboLoROMMap, 0x600000);
    // Jumbo layout: the upper halves of banks $00-$3F start at 4 MiB, banks $80 and up start at 0,
    // and banks $C0 and up hold full 64 KB banks from 0x200000.
    ExpectOffsets({{0x008000, 0x400000},
                   {0x018000, 0x408000},
                   {0x400000, 0x600000},
                   {0x6F8000, 0x600000},
                   {0x808000, 0},
                   {0xC00000, 0x200000},
                   {0xC18000, 0x208000}},
                  ROMOffset);

    Build(Map_ROM24MBSLoROMMap, 0x300000);
    ExpectOffsets({{0x008000, 0},
                   {0x208000, 0x100000},
                   {0x808000, 0x200000},
                   {0xA08000, 0x100000},
                   {0x408000, kNotROM},
                   {0xC08000, kNotROM}},
                  ROMOffset);

    Build(Map_SDD1LoROMMap, 0x400000);
    ExpectOffsets({{0x608000, 0x8000}, {0xC00000, 0}, {0xD00000, 0x100000}, {0x708000, 0x108000}}, ROMOffset);
    EXPECT_EQ(Read(0x400000), BlockEntry(BlkNone));
    EXPECT_EQ(Read(0x700000), BlockEntry(BlkLowSRAM));
    EXPECT_EQ(Read(0xA06000), BlockEntry(BlkLowSRAM));

    Build(Map_NoMAD1LoROMMap, 0x100000);
    EXPECT_EQ(Read(0x7D8000), BlockEntry(BlkLowSRAM));
    EXPECT_EQ(Pointer(Memory.ReadBlockMap, 0x7F8000), Memory.WorkRAM + 0x18000);
    EXPECT_EQ(Read(0xF00000), BlockEntry(BlkLowSRAM));

    Build(Map_SetaDSPLoROMMap, 0x100000);
    EXPECT_EQ(Read(0x600000), BlockEntry(BlkSetaDSP));
    EXPECT_EQ(Read(0x684000), BlockEntry(BlkSetaDSP));
    // Only parts of banks $60-$6F are Seta DSP: $644000 is unmapped.
    EXPECT_EQ(Read(0x640000 | 0x4000), BlockEntry(BlkNone));
    EXPECT_EQ(Read(0x400000), BlockEntry(BlkNone));
    EXPECT_EQ(ROMOffset(0xC08000), 0);
}

TEST_F(MapBuilderTest, SuperFXLayoutsByImageSize)
{
    for (uint32_t i = 0; i < 0x200000; i++)
        Memory.ROM[i] = static_cast<uint8_t>(i * 13 + (i >> 15));
    Build(Map_SuperFXLoROMMap, 0x200000);
    ExpectOffsets({{0xC00000, 0}, {0xDF0000, 0x1F0000}, {0x400000, 0}, {0x008000, 0}}, ROMOffset);
    ExpectOffsets({{0xF00000, 0}, {0xF10000, 0x10000}, {0x710000, 0x10000}, {0x006000, 0}, {0xBF7FFF, 0x1FFF}},
                  SRAMOffset);
    EXPECT_EQ(Read(0xE00000), BlockEntry(BlkNone));
    // The Super FX's view: each 32 KB part twice, as a 64 KB bank.
    EXPECT_EQ(0, std::memcmp(Memory.ROM + 0x810000, Memory.ROM + 0x8000, 0x8000));
    EXPECT_EQ(0, std::memcmp(Memory.ROM + 0x818000, Memory.ROM + 0x8000, 0x8000));
    EXPECT_EQ(0, std::memcmp(Memory.ROM + 0xBF8000, Memory.ROM + 0x1F8000, 0x8000));

    Build(Map_SuperFXLoROMMap, 0x300000);
    // Above 2 MiB, banks $E0 and up read the extra ROM from 0x200000, and $F00000 stops being
    // SRAM.
    ExpectOffsets({{0xF00000, 0x200000}, {0xFF0000, 0x2F0000}, {0xE00000, 0x200000}}, ROMOffset);
    EXPECT_EQ(SRAMOffset(0xF00000), kNotROM);
}

TEST_F(MapBuilderTest, HostPointerBatteryRAMIsWrittenWithoutDirtyMark)
{
    Build(Map_SRAM512KLoROMMap, 0x100000);
    // Each of banks $70-$73 reads a full 64 KB but starts only 0x8000 further into SRAM, so
    // $73FFFF is at 0x18000 + 0xFFFF.
    ExpectOffsets({{0x700000, 0}, {0x710000, 0x8000}, {0x73FFFF, 0x18000 + 0xFFFF}}, SRAMOffset);
    EXPECT_NE(ROMOffset(0x748000), kNotROM);

    CPU.Cycles = 0;
    // Fixed CPU timing fields so the bus write below starts from a known state.
    CPU.NextEvent = INT_MAX;
    CPU.InDMAorHDMA = 0;
    CPU.SRAMDirty = 0;
    Memory.SRAM[0x8005] = 0;
    // $710005 lands at SRAM 0x8000 + 5 through the host pointer, so nothing marks SRAM dirty.
    CrvWriteBusByte(0x5A, 0x710005);
    EXPECT_EQ(Memory.SRAM[0x8005], 0x5A);
    EXPECT_EQ(CPU.SRAMDirty, 0);
    uint8_t before = Memory.ROM[0x8000];
    // A write with every bit flipped to a ROM address must leave the byte as it was.
    CrvWriteBusByte(before ^ 0xFF, 0x008000);
    EXPECT_EQ(Memory.ROM[0x8000], before);
}

TEST_F(MapBuilderTest, SufamiTurbo)
{
    Memory.MultiCart.OffsetA = 0x100000;
    // SizeA is 0, yet banks $20-$3F still read from OffsetA. $1F8000 gives 0x1F*0x8000 = 0xF8000,
    // which folds to 0x38000 in the 0x40000 image.
    Memory.MultiCart.SizeA = 0;
    Memory.MultiCart.OffsetB = 0x200000;
    Memory.MultiCart.SizeB = 0x80000;
    Memory.MultiCart.SRAMSizeCodeB = 1;
    Build(Map_SufamiTurboLoROMMap, 0x40000);
    ExpectOffsets(
        {{0x208000, 0x100000}, {0x3F8000, 0x100000}, {0x408000, 0x200000}, {0x418000, 0x208000}, {0x1F8000, 0x38000}},
        ROMOffset);
    EXPECT_EQ(Read(0x608000), BlockEntry(BlkNone));
    // Sub-cart SRAM appears at $70 because SRAMSizeCodeB is not zero. Bank $60 has none.
    EXPECT_EQ(Read(0x708000), BlockEntry(BlkSubCartSRAM));

    Build(Map_SufamiTurboPseudoLoROMMap, 0x300000);
    ExpectOffsets({{0x608000, 0}, {0xE3FFFF, 0x7FFF}, {0x708000, 0x4000}}, SRAMOffset);
    ExpectOffsets({{0xA08000, 0x100000}, {0xC08000, 0x200000}}, ROMOffset);
}

TEST_F(MapBuilderTest, HiROMMirrorsByBankNumber)
{
    Build(Map_HiROMMap, 0x300000);
    // Banks fold into the 3 MiB image: bank $F0 (offset 0x300000) reads 0x200000, and $7D0000
    // (0x3D0000) reads 0x2D0000.
    ExpectOffsets({{0xC00000, 0},
                   {0xF00000, 0x200000},
                   {0x008000, 0x8000},
                   {0x400000, 0},
                   {0x7D0000, 0x2D0000},
                   {0xBF8000, 0x2F8000}},
                  ROMOffset);
    EXPECT_EQ(Read(0x206000), BlockEntry(BlkHighSRAM));
    EXPECT_EQ(Read(0x006000), BlockEntry(BlkNone));

    Build(Map_HiROMMap, 0x600000);
    // With a 6 MiB image, $C00000 reads offset 0x400000 and not 0.
    EXPECT_EQ(ROMOffset(0xC00000), 0x400000);

    CoreSettings.DSP = 1;
    DSPMapInfo = {2, 0x7000};
    Build(Map_HiROMMap, 0x100000);
    EXPECT_EQ(Read(0x006000), BlockEntry(BlkDSP));
    EXPECT_EQ(Read(0x9F7000), BlockEntry(BlkDSP));
    // CoreSettings is global, so the DSP flag is turned off again for later tests.
    CoreSettings.DSP = 0;
}

TEST_F(MapBuilderTest, ExtendedHiROM)
{
    Build(Map_ExtendedHiROMMap, 0x600000);
    // Banks $40-$7D read the part of the image above 4 MiB, the upper halves of $00-$3F read from
    // 0x400000, and banks $80 and up read the first 4 MiB.
    ExpectOffsets({{0x400000, 0x400000},
                   {0x600000, 0x400000},
                   {0x5F0000, 0x5F0000},
                   {0x008000, 0x408000},
                   {0xC00000, 0},
                   {0x808000, 0x8000},
                   {0xFF0000, 0x3F0000}},
                  ROMOffset);
    EXPECT_EQ(Read(0xA06000), BlockEntry(BlkHighSRAM));

    Build(Map_ExtendedHiROMMap, 0x400000);
    // With exactly 4 MiB, banks $40-$7D all give offsets based at 0x400000: $7D1234 reads
    // 0x401234.
    EXPECT_EQ(ROMOffset(0x410000), 0x400000);
    EXPECT_EQ(ROMOffset(0x7D1234), 0x401234);
}

TEST_F(MapBuilderTest, SPC7110)
{
    Memory.ROMSizeCode = 12;
    Build(Map_SPC7110HiROMMap, 0x300000);
    EXPECT_EQ(Read(0x400000), BlockEntry(BlkNone));
    EXPECT_EQ(Read(0x108000), BlockEntry(BlkNone));
    // $50 is read-only: the data port has no write entry.
    EXPECT_EQ(Read(0x500000), BlockEntry(BlkSPC7110DataPort));
    EXPECT_EQ(Write(0x500000), BlockEntry(BlkNone));
    EXPECT_EQ(Read(0xD00000), BlockEntry(BlkSPC7110ROM));
    EXPECT_EQ(Write(0xFF0000), BlockEntry(BlkNone));
    EXPECT_EQ(Read(0x006000), BlockEntry(BlkHighSRAM));
    EXPECT_EQ(Read(0x306000), BlockEntry(BlkHighSRAM));
    EXPECT_EQ(Read(0x206000), BlockEntry(BlkNone));
    // With the larger size code and a 7 MiB image, bank $40 reads from 0x600000.
    ExpectOffsets({{0x0F8000, 0xF8000}, {0x808000, 0x8000}, {0xCF0000, 0xF0000}}, ROMOffset);

    Memory.ROMSizeCode = 13;
    Build(Map_SPC7110HiROMMap, 0x700000);
    ExpectOffsets({{0x400000, 0x600000}, {0x4F0000, 0x6F0000}}, ROMOffset);
}

TEST_F(MapBuilderTest, BSCartHiROMNeedsAMemoryPackHeader)
{
    Memory.MultiCart.OffsetA = 0;
    Memory.MultiCart.SizeA = 0x100000;
    Memory.MultiCart.OffsetB = 0x400000;
    Memory.MultiCart.SizeB = 0x100000;
    // Zero bytes at 0x40FF00 count as no memory pack header: bank $E0 then goes to the BSX
    // handler, and MMC[2] and MMC[12] are set to 0x80.
    std::memset(Memory.ROM + 0x40FF00, 0, 8);
    Build(Map_BSCartHiROMMap, 0x500000);
    EXPECT_EQ(Read(0xE00000), BlockEntry(BlkBSX));
    EXPECT_EQ(BSX.MMC[2], 0x80);
    EXPECT_EQ(BSX.MMC[12], 0x80);
    ExpectOffsets({{0x208000, 0x408000}, {0x400000, 0}, {0x600000, 0x400000}, {0xC10000, 0x10000}}, ROMOffset);

    Memory.ROM[0x40FF00] = 0x4D;
    Memory.ROM[0x40FF02] = 0x50;
    Memory.ROM[0x40FF06] = 0x7C;
    Build(Map_BSCartHiROMMap, 0x500000);
    // With these header bytes, bank $E0 maps ROM at OffsetB instead.
    EXPECT_EQ(ROMOffset(0xE00000), 0x400000);

    Build([](MemoryMap &m) { Map_BSCartLoROMMap(m, false); }, 0x100000);
    EXPECT_EQ(BSX.MMC[2], 0x00);
    EXPECT_EQ(Read(0xC00000), BlockEntry(BlkBSX));
    EXPECT_EQ(Read(0x408000), BlockEntry(BlkNone));
    EXPECT_EQ(ROMOffset(0xF00000), kNotROM);
    EXPECT_EQ(ROMOffset(0x400000), 0);
    // ROM is shared between tests, so the header bytes are cleared again.
    std::memset(Memory.ROM + 0x40FF00, 0, 8);
}

TEST_F(MapBuilderTest, SA1MapsForBothProcessors)
{
    Build(Map_SA1LoROMMap, 0x200000);
    // SRAM repeats inside banks $40-$4E: $4E0000 reads the same byte as $420000.
    EXPECT_EQ(Pointer(Memory.ReadBlockMap, 0x4E0000), Pointer(Memory.ReadBlockMap, 0x420000));
    EXPECT_EQ(SRAMOffset(0x420000), 0x20000);
    EXPECT_EQ(Read(0x4F0000), BlockEntry(BlkNone));
    EXPECT_EQ(Read(0x006000), BlockEntry(BlkBWRAM));
    EXPECT_EQ(Pointer(Memory.ReadBlockMap, 0x003000), Memory.RegisterFile + 0x3000);
    // The SA-1 sees the register file's $3000-$3FFF at bank $00 address $0000, and its write map
    // does the same in bank $80 up to $0FFF.
    EXPECT_EQ(Pointer(SA1.ReadMap, 0x000000), Memory.RegisterFile + 0x3000);
    EXPECT_EQ(Pointer(SA1.WriteMap, 0x800FFF), Memory.RegisterFile + 0x3FFF);
    EXPECT_EQ(SA1.ReadMap[CrvBlockOf(0x001000)], BlockEntry(BlkNone));
    EXPECT_EQ(SA1.ReadMap[CrvBlockOf(0x400000)], BlockEntry(BlkSA1SRAM));
    EXPECT_EQ(SA1.WriteMap[CrvBlockOf(0x4F0000)], BlockEntry(BlkSA1SRAM));
    EXPECT_EQ(SA1.ReadMap[CrvBlockOf(0x600000)], BlockEntry(BlkBWRAMBitmap));
    EXPECT_EQ(SA1.ReadMap[CrvBlockOf(0x7E0000)], BlockEntry(BlkNone));
    EXPECT_EQ(SA1.WriteMap[CrvBlockOf(0x008000)], BlockEntry(BlkNone));
    // Banks $C0 and up are the same for both processors.
    EXPECT_EQ(SA1.ReadMap[CrvBlockOf(0xC00000)], Memory.ReadBlockMap[CrvBlockOf(0xC00000)]);
    EXPECT_EQ(Memory.BWRAMWindow, Memory.SRAM);

    Memory.MultiCart.OffsetA = 0x100000;
    Memory.MultiCart.SizeA = 0x100000;
    Build(Map_BSSA1LoROMMap, 0x200000);
    // With a BS pack at OffsetA 0x100000, banks $00, $80 and $C0 all start at that offset, and
    // banks $40-$7D map SRAM.
    ExpectOffsets({{0x008000, 0x100000}, {0x808000, 0x100000}, {0xC00000, 0x100000}}, ROMOffset);
    ExpectOffsets({{0x410000, 0x10000}, {0x7D0000, 0x10000}}, SRAMOffset);
    EXPECT_EQ(SA1.ReadMap[CrvBlockOf(0x400000)], Memory.ReadBlockMap[CrvBlockOf(0x400000)]);
    EXPECT_EQ(SA1.ReadMap[CrvBlockOf(0x600000)], BlockEntry(BlkBWRAMBitmap));
    EXPECT_EQ(Pointer(SA1.ReadMap, 0x000000), Memory.RegisterFile + 0x3000);
}

}  // namespace
