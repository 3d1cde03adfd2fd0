// Power-on and soft reset, and the checks on a register state from outside.
#include <cstring>

#include "ppu/colour_tables.h"
#include "ppu/tile_cache.h"
#include "ppu_fixture.h"

namespace {

using ResetTest = PPUTest;

TEST_F(ResetTest, RegisterFileStartValues)
{
    // Scribble first so the reset has to write every byte.
    for (uint32_t a = 0; a < kRegisterFileSize; a++)
        Reg(static_cast<uint16_t>(a)) = 0xA5;
    // The scribble leaves 0xA5 everywhere, so every expected value below was written by the soft
    // reset.
    CrvSoftResetPPU();
    struct Case {
        uint16_t address;
        uint8_t value;
    } cases[] = {
        {0x0000, 0x00}, {0x0FFF, 0x0F}, {0x1000, 0x00}, {0x1FFF, 0x00}, {0x2000, 0x20}, {0x2100, 0x00},
        {0x2126, 0x01}, {0x2127, 0x00}, {0x2128, 0x01}, {0x21FF, 0x00}, {0x2200, 0x22}, {0x3FFF, 0x3F},
        {0x4000, 0x00}, {0x40FF, 0x00}, {0x4100, 0x41}, {0x4200, 0x00}, {0x4201, 0xFF}, {0x4213, 0xFF},
        {0x42FF, 0x00}, {0x4300, 0x43}, {0x4800, 0x48}, {0x7FFF, 0x7F},
    };
    // Outside the zeroed pages the expected byte is the high byte of its address (0x2200 gives
    // 0x22); the sampled bytes in 0x1000-0x1FFF and the $21xx, $40xx and $42xx pages expect 0
    // except $2126, $2128, $4201 and $4213.
    for (const Case &c : cases)
        EXPECT_EQ(Reg(c.address), c.value) << std::hex << c.address;
}

TEST_F(ResetTest, PaletteTimersAndScreen)
{
    struct Case {
        int index;
        uint16_t colour;
    } palette[] = {{0, 0}, {1, 0x0004}, {8, 0x0080}, {255, 0x439C}};
    for (const Case &c : palette) {
        EXPECT_EQ(PPU.CGDATA[c.index], c.colour) << c.index;
        // With brightness 0 every sampled screen colour is 0 even where CGDATA is not.
        EXPECT_EQ(IPPU.ScreenColours[c.index], 0) << c.index;
    }
    EXPECT_EQ(PPU.ForcedBlanking, 1);
    EXPECT_EQ(PPU.Brightness, 0);
    EXPECT_EQ(PPU.ScreenHeight, 224);
    // One past the 1364-cycle line and the 262-line frame set in SetUp.
    EXPECT_EQ(PPU.HTimerPosition, 1365);
    EXPECT_EQ(PPU.VTimerPosition, 263);
    EXPECT_EQ(PPU.IRQHBeamPos, 0x1FF);
    EXPECT_EQ(PPU.IRQVBeamPos, 0x1FF);
    EXPECT_EQ(PPU.GunVLatch, kNoGunLatch);
    EXPECT_EQ(PPU.LastSprite, 127);
    EXPECT_EQ(PPU.VMA.Increment, 1);
    // Window 1 starts with its left edge above its right.
    EXPECT_EQ(PPU.Window1Left, 1);
    EXPECT_EQ(PPU.Window1Right, 0);
    EXPECT_EQ(PPU.ClipWindow1Inside[5], 1);
    EXPECT_EQ(IPPU.RenderedWidth, 256);
    EXPECT_EQ(IPPU.RenderedHeight, 224);
    EXPECT_EQ(IPPU.DrawThisFrame, 1);
    for (int i = 0; i < 64; i++)
        EXPECT_EQ(CappedAddTable[i], 0);
}

TEST_F(ResetTest, SoftResetKeepsModeSevenScrollHardResetClearsIt)
{
    W(0x210D, 0x12);
    W(0x210D, 0x34);
    // $210D pushes each byte through M7byte: 0x12 then 0x34 give 0x3412, and $210E 0x56 pairs with
    // the latched 0x34 for 0x5634.
    W(0x210E, 0x56);
    ASSERT_EQ(PPU.M7HOFS, 0x3412);
    CrvSoftResetPPU();
    EXPECT_EQ(PPU.M7HOFS, 0x3412);
    EXPECT_EQ(PPU.M7VOFS, 0x5634);
    EXPECT_EQ(PPU.M7byte, 0x56);
    // The same $210D writes set BG1's offset, yet the soft reset clears only that copy.
    EXPECT_EQ(PPU.BG[0].HOffset, 0);
    CrvResetPPU();
    EXPECT_EQ(PPU.M7HOFS, 0);
    EXPECT_EQ(PPU.M7VOFS, 0);
    EXPECT_EQ(PPU.M7byte, 0);
}

// What a snapshot load calls once the state is in.
TEST_F(ResetTest, InvalidatedRenderCachesClearEveryTileFlag)
{
    for (int i = 0; i < 7; i++)
        std::memset(IPPU.TileCacheFlags[i], TileConverted, kTileCacheTiles[i]);
    // Besides the seven tile caches, the call asks for the clip windows and sprites to be worked
    // out again.
    CrvInvalidateRenderCaches();
    for (int i = 0; i < 7; i++)
        for (uint32_t t = 0; t < kTileCacheTiles[i]; t++)
            ASSERT_EQ(IPPU.TileCacheFlags[i][t], TileNotConverted) << i << " " << t;
    EXPECT_EQ(PPU.RecomputeClipWindows, 1);
    EXPECT_EQ(IPPU.SpritesChanged, 1);
}

TEST_F(ResetTest, StateCheckRefusesValuesThatIndexPastTables)
{
    // A freshly reset state passes.
    EXPECT_TRUE(CrvCheckPPUState(PPU));
    struct Case {
        const char *name;
        void (*spoil)(PPUState &);
    } cases[] = {
        {"Brightness 16", [](PPUState &s) { s.Brightness = 16; }},
        {"ScreenHeight 240", [](PPUState &s) { s.ScreenHeight = 240; }},
        {"ScreenHeight 0", [](PPUState &s) { s.ScreenHeight = 0; }},
        {"BGMode 8", [](PPUState &s) { s.BGMode = 8; }},
        {"OAMAddr 0x200", [](PPUState &s) { s.OAMAddr = 0x200; }},
        {"SavedOAMAddr 0x200", [](PPUState &s) { s.SavedOAMAddr = 0x200; }},
        {"FirstSprite 128", [](PPUState &s) { s.FirstSprite = 128; }},
        {"WRAM 0x20000", [](PPUState &s) { s.WRAM = 0x20000; }},
        {"Mosaic 0 with a layer on", [](PPUState &s) { s.BGMosaic[2] = 4; }},
        {"Mosaic 17", [](PPUState &s) { s.Mosaic = 17; }},
        {"MosaicStart 240", [](PPUState &s) { s.MosaicStart = 240; }},
        {"FixedColourGreen 32", [](PPUState &s) { s.FixedColourGreen = 32; }},
        {"VMA.Shift 16", [](PPUState &s) { s.VMA.Shift = 16; }},
        {"VMA.FullGraphicCount 48", [](PPUState &s) { s.VMA.FullGraphicCount = 48; }},
        {"SCBase 0x7C01", [](PPUState &s) { s.BG[3].SCBase = 0x7C01; }},
        {"NameBase 0x8000", [](PPUState &s) { s.BG[1].NameBase = 0x8000; }},
        {"SCSize 4", [](PPUState &s) { s.BG[0].SCSize = 4; }},
        {"OBJ palette 8", [](PPUState &s) { s.OBJ[127].Palette = 8; }},
        {"OBJ name 0x200", [](PPUState &s) { s.OBJ[3].Name = 0x200; }},
        {"overlap logic 4", [](PPUState &s) { s.ClipWindowOverlapLogic[5] = 4; }},
        {"OBJNameBase 0x1000", [](PPUState &s) { s.OBJNameBase = 0x1000; }},
        {"Mode7Repeat 4", [](PPUState &s) { s.Mode7Repeat = 4; }},
    };
    for (const Case &c : cases) {
        // Each case spoils a copy, so PPU stays valid for the next case and for the closing check.
        PPUState s = PPU;
        c.spoil(s);
        EXPECT_FALSE(CrvCheckPPUState(s)) << c.name;
    }
    // Values the registers themselves produce pass.
    W(0x2106, 0xFF);
    W(0x2107, 0xFF);
    W(0x210B, 0xFF);
    W(0x2115, 0x0C);
    W(0x2133, 0x04);
    W(0x2100, 0x0F);
    EXPECT_TRUE(CrvCheckPPUState(PPU));
}

}  // namespace
