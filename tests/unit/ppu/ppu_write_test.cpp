// Picture-unit register writes, their data ports and the flush before a
// visible change.
#include <cstring>

#include "cpu/dma.h"
#include "ppu/tile_cache.h"
#include "ppu_fixture.h"

namespace {

class WriteTest : public PPUTest {
protected:
    void SetUp() override
    {
        PPUTest::SetUp();
        // With this set, a VRAM data write during active display outside forced blank only steps
        // the address.
        CoreSettings.BlockInvalidVRAMAccess = 1;
    }
    // Two lines latched and not drawn yet.
    static void MakeLinesPending()
    {
        IPPU.FirstUndrawnLine = 3;
        IPPU.CurrentLine = 5;
    }
    static bool Flushed() { return IPPU.FirstUndrawnLine == IPPU.CurrentLine; }
};

TEST_F(WriteTest, ScrollLatchesAreShared)
{
    PPU.BG[0].HOffset = 0x0707;
    PPU.BGnxOFSbyte = 0xFF;
    PPU.M7byte = 0xEE;
    W(0x210D, 0x12);
    W(0x210D, 0x34);
    // With the latch at 0xFF and bits 8-10 at 7, 0x12 gives 0x12FF; 0x34 then gives 0x3400 | (0x12
    // & ~7) | (0x12 & 7) = 0x3412, and Mode 7 joins 0x34 with M7byte 0x12.
    EXPECT_EQ(PPU.BG[0].HOffset, 0x3412);
    EXPECT_EQ(PPU.M7HOFS, 0x3412);
    // BG2 takes its low bits from the latch only above bit 2.
    W(0x210F, 0xAB);
    W(0x210F, 0x01);
    // 0xAB first makes the high byte 0xAB; 0x01 then gives 0x0100 | (0xAB & ~7) | (0xAB & 7) =
    // 0x01AB.
    EXPECT_EQ(PPU.BG[1].HOffset, 0x01A8 | ((0xAB00 >> 8) & 7));
    W(0x2110, 0x22);
    W(0x2110, 0x03);
    EXPECT_EQ(PPU.BG[1].VOffset, 0x0322);
    EXPECT_EQ(PPU.M7byte, 0x34);  // BG2 writes leave the Mode 7 latch
    W(0x211B, 0x00);
    W(0x211B, 0x80);
    EXPECT_EQ(PPU.MatrixA, static_cast<int16_t>(0x8000));
    EXPECT_EQ(PPU.Need16x8Multiply, 1);
}

TEST_F(WriteTest, RegisterRows)
{
    // Each row resets, writes one byte and checks its decoding: $2132 0xE5 picks all three
    // channels through bits 5-7 at intensity 5, $2101 0xFB gives size 7, name select 3 << 13 and
    // base 3 << 14, and each BGMosaic entry keeps its own bit of $2106, so BG3 holds 4.
    struct Case {
        uint16_t address;
        uint8_t value;
        bool (*check)();
        const char *what;
    } cases[] = {
        {0x2132, 0xE5, [] { return PPU.FixedColourRed == 5 && PPU.FixedColourGreen == 5 && PPU.FixedColourBlue == 5; },
         "fixed colour all channels"},
        {0x2132, 0x9F, [] { return PPU.FixedColourBlue == 31 && PPU.FixedColourGreen == 0; }, "fixed colour blue"},
        {0x211A, 0x40, [] { return PPU.Mode7Repeat == 0; }, "repeat 1 stored as 0"},
        {0x211A, 0xC3, [] { return PPU.Mode7Repeat == 3 && PPU.Mode7VFlip && PPU.Mode7HFlip; }, "repeat 3 and flips"},
        {0x2101, 0xFB,
         [] { return PPU.OBJNameBase == 0xC000 && PPU.OBJNameSelect == 0x6000 && PPU.OBJSizeSelect == 7; },
         "sprite bases"},
        {0x2105, 0x19, [] { return PPU.BGMode == 1 && PPU.BG3Priority && PPU.BG[0].BGSize && !PPU.BG[1].BGSize; },
         "mode 1 with BG3 priority"},
        {0x2106, 0x35,
         [] { return PPU.Mosaic == 4 && PPU.BGMosaic[0] == 1 && PPU.BGMosaic[2] == 4 && !PPU.BGMosaic[1]; }, "mosaic"},
        {0x2109, 0xFE, [] { return PPU.BG[2].SCBase == 0x7C00 && PPU.BG[2].SCSize == 2; }, "BG3 tile map"},
        {0x210C, 0x75, [] { return PPU.BG[2].NameBase == 0x5000 && PPU.BG[3].NameBase == 0x7000; }, "BG3/BG4 tiles"},
        {0x2123, 0xB6,
         [] {
             // Each nibble runs invert, enable, invert, enable, and an Inside flag is set where
             // its invert bit is clear: BG1's 0x6 gives window 1 inside and on, window 2 outside
             // and off.
             return PPU.ClipWindow1Inside[0] && PPU.ClipWindow1Enable[0] && !PPU.ClipWindow2Inside[0] &&
                    !PPU.ClipWindow2Enable[0] && !PPU.ClipWindow1Inside[1] && PPU.ClipWindow1Enable[1] &&
                    PPU.ClipWindow2Inside[1] && PPU.ClipWindow2Enable[1];
         },
         "window enables"},
        {0x212A, 0xE4,
         [] {
             return PPU.ClipWindowOverlapLogic[0] == 0 && PPU.ClipWindowOverlapLogic[1] == 1 &&
                    PPU.ClipWindowOverlapLogic[2] == 2 && PPU.ClipWindowOverlapLogic[3] == 3;
         },
         "overlap logic"},
        {0x2115, 0x04, [] { return PPU.VMA.FullGraphicCount == 32 && PPU.VMA.Shift == 5 && PPU.VMA.Mask1 == 255; },
         "translation 32"},
        {0x2115, 0x8E,
         [] {
             // Bits 2-3 choose the translation (1 gives 32 words and shift 5; 3 gives 128 and
             // shift 7), bits 0-1 the step with 2 giving 128, and bit 7 steps after the high byte.
             return PPU.VMA.High && PPU.VMA.Increment == 128 && PPU.VMA.FullGraphicCount == 128 && PPU.VMA.Shift == 7 &&
                    PPU.VMA.Mask1 == 1023;
         },
         "translation 128, increment 128"},
        {0x2133, 0x04, [] { return PPU.ScreenHeight == 239 && IPPU.RenderedHeight == 239; }, "239 lines"},
    };
    for (const Case &c : cases) {
        // Resetting each row makes the register-file byte differ from the value written, which a
        // write needs before it acts.
        CrvResetPPU();
        W(c.address, c.value);
        EXPECT_TRUE(c.check()) << c.what;
        EXPECT_EQ(Reg(c.address), c.value) << c.what;
    }
}

TEST_F(WriteTest, UnchangedValueActsOnceAndChangedValueFlushesFirst)
{
    W(0x2132, 0xE5);
    // A decoded value the byte would not give, to see whether the repeat write decodes again.
    PPU.FixedColourRed = 9;
    MakeLinesPending();
    W(0x2132, 0xE5);  // the register file already holds it
    EXPECT_EQ(PPU.FixedColourRed, 9);
    EXPECT_FALSE(Flushed());
    // A changed byte flushes the pending lines and decodes: 0x25 picks red alone at intensity 5.
    W(0x2132, 0x25);
    EXPECT_TRUE(Flushed());
    EXPECT_EQ(PPU.FixedColourRed, 5);
    // Scroll writes never flush: the lines keep their latched offsets.
    MakeLinesPending();
    W(0x210D, 0x44);
    EXPECT_FALSE(Flushed());
}

TEST_F(WriteTest, BrightnessWriteAgainstTheRegisterFile)
{
    // After reset force blank is on but $2100 holds 0: bit 7 has not changed.
    W(0x2100, 0x0F);
    EXPECT_EQ(PPU.Brightness, 15);
    EXPECT_EQ(PPU.ForcedBlanking, 1);
    EXPECT_EQ(IPPU.MaxBrightness, 15);
    W(0x2100, 0x83);
    EXPECT_EQ(PPU.ForcedBlanking, 1);
    EXPECT_EQ(PPU.Brightness, 3);
    // MaxBrightness keeps 15 after 0x83 lowers the brightness to 3.
    EXPECT_EQ(IPPU.MaxBrightness, 15);
    W(0x2100, 0x03);
    EXPECT_EQ(PPU.ForcedBlanking, 0);

    // The same value still reloads the OAM address on the first V-blank line.
    W(0x2100, 0x80);
    PPU.SavedOAMAddr = 0x0A5;
    PPU.OAMAddr = 0x33;
    PPU.OAMFlip = 1;
    PPU.OAMPriorityRotation = 1;
    CPU.V_Counter = PPU.ScreenHeight + 1;
    W(0x2100, 0x80);
    EXPECT_EQ(PPU.OAMAddr, 0x0A5);
    // With priority rotation on, the first sprite is the reloaded word address halved: 0x0A5 >> 1
    // = 0x52.
    EXPECT_EQ(PPU.FirstSprite, 0x52);
    EXPECT_EQ(PPU.OAMFlip, 0);
}

TEST_F(WriteTest, GuardedVRAMWriteStepsTheAddressOnly)
{
    std::memset(Memory.VideoRAM, 0, sizeof Memory.VideoRAM);
    PPU.ForcedBlanking = 0;
    CPU.V_Counter = 100;
    W(0x2116, 0x00);
    W(0x2117, 0x10);
    IPPU.TileCacheFlags[0][0x200] = TileConverted;
    // Word 0x1000 is byte 0x2000, whose 16-byte tile in cache 0 is 0x2000 >> 4 = 0x200; active
    // display with forced blank off drops the byte but still steps the word.
    W(0x2118, 0x5A);
    EXPECT_EQ(Memory.VideoRAM[0x2000], 0);
    EXPECT_EQ(PPU.VMA.Address, 0x1001);
    EXPECT_EQ(IPPU.TileCacheFlags[0][0x200], TileConverted);
    // The high port does not step while VMA.High is 0.
    W(0x2119, 0x5A);
    EXPECT_EQ(PPU.VMA.Address, 0x1001);
    // In V-blank the bytes land.
    CPU.V_Counter = 225;
    W(0x2116, 0x00);
    W(0x2118, 0x5A);
    W(0x2119, 0xA5);
    EXPECT_EQ(Memory.VideoRAM[0x2000], 0x5A);
    EXPECT_EQ(Memory.VideoRAM[0x2003], 0xA5);  // the low port stepped to the next word
    EXPECT_EQ(IPPU.TileCacheFlags[0][0x200], TileNotConverted);
}

TEST_F(WriteTest, VRAMAddressTranslation)
{
    struct Case {
        uint8_t mode;
        uint16_t address;
        uint32_t offset;
    } cases[] = {
        {0x00, 0x0001, 0x0002}, {0x04, 0x0001, 0x0010}, {0x04, 0x0020, 0x0002}, {0x08, 0x0001, 0x0010},
        {0x08, 0x0040, 0x0002}, {0x0C, 0x0081, 0x0012}, {0x00, 0xFFFF, 0xFFFE},
    };
    CPU.V_Counter = 230;
    // Word addresses translate before doubling: 0x04 moves bits 0-4 up three places and bits 5-7
    // to the bottom, so 0x0001 becomes word 8 (byte 0x10); 0x08 and 0x0C rotate nine and ten bits,
    // 0x0081 giving word 9 (byte 0x12); 0xFFFF wraps to byte 0xFFFE.
    for (const Case &c : cases) {
        std::memset(Memory.VideoRAM, 0, sizeof Memory.VideoRAM);
        W(0x2115, c.mode);
        W(0x2116, c.address & 0xFF);
        W(0x2117, c.address >> 8);
        W(0x2118, 0x77);
        EXPECT_EQ(Memory.VideoRAM[c.offset], 0x77) << std::hex << int(c.mode) << " " << c.address;
    }
}

TEST_F(WriteTest, VRAMWriteClearsEveryCoveringTileFlag)
{
    CPU.V_Counter = 230;
    // Every flag starts converted, so the count below sees only what the one write cleared.
    for (int i = 0; i < 7; i++)
        std::memset(IPPU.TileCacheFlags[i], TileConverted, kTileCacheTiles[i]);
    W(0x2116, 0x00);
    W(0x2117, 0x00);
    W(0x2118, 1);  // byte address 0: the hires entries before wrap to the last tile
    // Name 0 of base 0 also clears the hires entries of name 1023, its partner.
    struct Case {
        int cache;
        uint32_t index;
    } cleared[] = {
        {0, 0}, {1, 0},    {2, 0},    {3, 0},    {4, 0},    {3, 4095}, {4, 4095}, {5, 0},
        {6, 0}, {5, 2047}, {6, 2047}, {3, 1023}, {4, 1023}, {5, 1023}, {6, 1023},
    };
    int total = 0;
    for (const Case &c : cleared)
        EXPECT_EQ(IPPU.TileCacheFlags[c.cache][c.index], TileNotConverted) << c.cache << " " << c.index;
    for (int i = 0; i < 7; i++)
        for (uint32_t t = 0; t < kTileCacheTiles[i]; t++)
            total += IPPU.TileCacheFlags[i][t] == TileNotConverted;
    // Beyond tile 0 of each cache, caches 3-6 also clear entries 4095, 2047 and 1023, and no other
    // flag may change, so the count is exactly the 15 listed.
    EXPECT_EQ(total, 15);
}

TEST_F(WriteTest, OAMPorts)
{
    // High table byte 512: bits 0, 2, 4, 6 give sprites 0-3 a negative X.
    W(0x2102, 0x00);
    W(0x2103, 0x01);
    W(0x2104, 0x55);
    for (int s = 0; s < 4; s++) {
        // Bit 0 of each sprite's pair sets X bit 8, making HPos -256 with low byte 0; bit 1, the
        // size, is clear.
        EXPECT_EQ(static_cast<uint16_t>(PPU.OBJ[s].HPos), 0xFF00) << s;
        EXPECT_EQ(PPU.OBJ[s].Size, 0) << s;
    }
    EXPECT_EQ(PPU.OAMData[512], 0x55);
    EXPECT_EQ(PPU.OAMFlip, 1);
    W(0x2104, 0xAA);  // byte 513: sprites 4-7 large, positive
    // Size keeps the bit in its own place: sprite 4 holds 0x02, sprite 7 0x80.
    EXPECT_EQ(PPU.OBJ[4].Size, 0x02);
    EXPECT_EQ(PPU.OBJ[7].Size, 0x80);
    EXPECT_EQ(PPU.OAMAddr, 0x101);

    // Low table: a word is stored when its second byte arrives.
    W(0x2102, 0x01);
    W(0x2103, 0x00);
    W(0x2104, 0x23);
    EXPECT_EQ(PPU.OAMData[2], 0);
    W(0x2104, 0xF3);
    EXPECT_EQ(PPU.OAMData[2], 0x23);
    EXPECT_EQ(PPU.OAMData[3], 0xF3);
    const SpriteState &o = PPU.OBJ[0];
    // Byte 2 is the name's low byte and 0xF3 the attributes: bit 0 adds 0x100, bits 1-3 give
    // palette 1, bits 4-5 priority 3, bits 6-7 the flips.
    EXPECT_EQ(o.Name, 0x123);
    EXPECT_EQ(o.Palette, 1);
    EXPECT_EQ(o.Priority, 3);
    EXPECT_EQ(o.HFlip, 1);
    EXPECT_EQ(o.VFlip, 1);
    EXPECT_EQ(PPU.OAMAddr, 2);
    // SavedOAMAddr keeps the word written to $2102 while OAMAddr moves on.
    EXPECT_EQ(PPU.SavedOAMAddr, 1);
}

TEST_F(WriteTest, CGRAMPort)
{
    W(0x2100, 0x0F);
    W(0x2121, 0x10);
    uint16_t before = PPU.CGDATA[0x10];
    W(0x2122, 0xFF);
    EXPECT_EQ(PPU.CGDATA[0x10], before);  // the low byte waits for the high byte
    W(0x2122, 0xFF);
    EXPECT_EQ(PPU.CGDATA[0x10], 0x7FFF);
    EXPECT_EQ(IPPU.ScreenColours[0x10], 0xFFFF);
    EXPECT_EQ(PPU.CGADD, 0x11);
    // The colour already stored advances CGADD without drawing anything.
    W(0x2121, 0x10);
    MakeLinesPending();
    W(0x2122, 0xFF);
    W(0x2122, 0x7F);
    EXPECT_FALSE(Flushed());
    EXPECT_EQ(PPU.CGADD, 0x11);
    // 0x0000 differs from the stored 0x7FFF, so this pair flushes and rewrites.
    W(0x2121, 0x10);
    W(0x2122, 0x00);
    W(0x2122, 0x00);
    EXPECT_TRUE(Flushed());
    EXPECT_EQ(IPPU.ScreenColours[0x10], 0);
}

TEST_F(WriteTest, ReadOnlyAddressesAndReverseDMAStoreNothing)
{
    Reg(0x213F) = 0xC3;
    W(0x213F, 0x00);
    W(0x2137, 0x55);
    EXPECT_EQ(Reg(0x213F), 0xC3);
    EXPECT_EQ(Reg(0x2137), 0x00);

    CPU.InDMAorHDMA = 1;
    CPU.ActiveChannel = 2;
    DMA[2].ReverseTransfer = 1;
    // Channel 2 runs B to A, so the write is dropped.
    W(0x2132, 0xE5);
    EXPECT_EQ(Reg(0x2132), 0x00);
    EXPECT_EQ(PPU.FixedColourRed, 0);
    // A to B: addresses above $21FF fold onto the B bus.
    DMA[2].ReverseTransfer = 0;
    // 0x2332 folds to $2132 and acts as a normal write.
    W(0x2332, 0xE5);
    EXPECT_EQ(PPU.FixedColourRed, 5);
    EXPECT_EQ(Reg(0x2132), 0xE5);
    DMA[2].ReverseTransfer = 0;
}

TEST_F(WriteTest, WorkRAMPort)
{
    W(0x2181, 0xFF);
    W(0x2182, 0xFF);
    W(0x2183, 0x01);
    // $2183 supplies bit 16 of the address.
    EXPECT_EQ(PPU.WRAM, 0x1FFFFu);
    W(0x2180, 0x42);
    EXPECT_EQ(Memory.WorkRAM[0x1FFFF], 0x42);
    EXPECT_EQ(PPU.WRAM, 0u);
    CPU.InWRAMDMAorHDMA = 1;
    W(0x2180, 0x43);
    W(0x2181, 0x10);
    EXPECT_EQ(Memory.WorkRAM[0], 0);
    // During a work RAM DMA both the data write and the $2181 address write are ignored.
    EXPECT_EQ(PPU.WRAM, 0u);
}

}  // namespace
