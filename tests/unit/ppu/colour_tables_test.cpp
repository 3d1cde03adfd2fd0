// Palette, direct colour and capped-add tables after brightness.
#include "ppu_fixture.h"
#include "ppu/colour_tables.h"

namespace {

using ColourTest = PPUTest;

void SetBrightness(uint8_t b)
{
    PPU.Brightness = b;
    CrvRebuildColourTables();
    CrvBuildDirectColourMaps();
}

TEST_F(ColourTest, BrightnessRowsRoundHalvesUp)
{
    const uint8_t top[16] = {0, 2, 4, 6, 8, 10, 12, 14, 17, 19, 21, 23, 25, 27, 29, 31};
    for (int b = 0; b < 16; b++)
        EXPECT_EQ(BrightnessTable[b][31], top[b]) << b;
    for (int c = 0; c < 32; c++) {
        EXPECT_EQ(BrightnessTable[1][c], c < 8 ? 0 : c < 23 ? 1 : 2) << c;
        EXPECT_EQ(BrightnessTable[15][c], c);
    }
}

TEST_F(ColourTest, PaletteConversion)
{
    struct Case {
        uint8_t brightness;
        uint16_t colour;
        uint16_t rgb565;
    } cases[] = {
        {15, 0x7FFF, 0xFFFF}, {15, 0x001F, 0xF800}, {15, 0x03E0, 0x07E0}, {15, 0x7C00, 0x001F},
        {15, 0x0200, 0x0420}, {8, 0x7FFF, 0x8C71},  {0, 0x7FFF, 0x0000},
    };
    for (const Case &c : cases) {
        PPU.CGDATA[7] = c.colour;
        SetBrightness(c.brightness);
        EXPECT_EQ(IPPU.ScreenColours[7], c.rgb565) << c.brightness << " " << std::hex << c.colour;
    }
}

TEST_F(ColourTest, DirectColourMaps)
{
    SetBrightness(15);
    EXPECT_EQ(DirectColourMaps[0][0xFF], 0xE738);
    EXPECT_EQ(DirectColourMaps[7][0xFF], 0xF7BC);
    EXPECT_EQ(DirectColourMaps[0][0x00], 0x0000);
    // Palette bit 0 feeds red bit 1, bit 1 green bit 1, bit 2 blue bit 2.
    EXPECT_EQ(DirectColourMaps[1][0x00], CrvPackColour(2, 0, 0));
    EXPECT_EQ(DirectColourMaps[2][0x00], CrvPackColour(0, 2, 0));
    EXPECT_EQ(DirectColourMaps[4][0x00], CrvPackColour(0, 0, 4));
    SetBrightness(0);
    for (int m = 0; m < 8; m++)
        for (int p = 0; p < 256; p++)
            ASSERT_EQ(DirectColourMaps[m][p], 0);
}

TEST_F(ColourTest, CappedAddFollowsBrightness)
{
    SetBrightness(8);
    for (int i = 0; i < 64; i++)
        EXPECT_EQ(CappedAddTable[i], i < 17 ? i : 17) << i;
    SetBrightness(15);
    for (int i = 0; i < 64; i++)
        EXPECT_EQ(CappedAddTable[i], i < 31 ? i : 31) << i;
}

}  // namespace
