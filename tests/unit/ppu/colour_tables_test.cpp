// Palette, direct colour and capped-add tables after brightness.
#include "ppu_fixture.h"
#include "ppu/colour_tables.h"

namespace {

using ColourTest = PPUTest;

// Setting PPU.Brightness alone does not change the tables, so both the palette tables and the
// direct colour maps are rebuilt here before a test reads them.
void SetBrightness(uint8_t b)
{
    PPU.Brightness = b;
    CrvRebuildColourTables();
    CrvBuildDirectColourMaps();
}

TEST_F(ColourTest, BrightnessRowsRoundHalvesUp)
{
    // These expected values match c * b / 15 rounded to nearest, with halves rounding up; for b =
    // 8, 31 * 8 / 15 = 16.53 gives 17.
    const uint8_t top[16] = {0, 2, 4, 6, 8, 10, 12, 14, 17, 19, 21, 23, 25, 27, 29, 31};
    for (int b = 0; b < 16; b++)
        EXPECT_EQ(BrightnessTable[b][31], top[b]) << b;
    for (int c = 0; c < 32; c++) {
        EXPECT_EQ(BrightnessTable[1][c], c < 8 ? 0 : c < 23 ? 1 : 2) << c;
        EXPECT_EQ(BrightnessTable[15][c], c);
    }
}

// The red field (bits 0-4) moves to the top of RGB565 and the blue field to the bottom. Green's
// five bits fill six, copying its top bit into the new low bit: 0x0200 is green 16, stored as 33,
// giving 0x0420. At brightness 8 all fields become 17, giving 0x8C71.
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

// Byte 0xFF with palette 0 decodes to red 28, green 28 and blue 24 (0xE738), since red and green
// have three bits and blue two.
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

// The 64 entries cover any sum of two five-bit values (at most 62); the cap is the brightness
// table's value for 31.
TEST_F(ColourTest, CappedAddFollowsBrightness)
{
    SetBrightness(8);
    for (int i = 0; i < 64; i++)
        EXPECT_EQ(CappedAddTable[i], i < 17 ? i : 17) << i;
    SetBrightness(15);
    for (int i = 0; i < 64; i++)
        EXPECT_EQ(CappedAddTable[i], i < 31 ? i : 31) << i;
}

// A gradient or a fade switches between brightness levels; the colours of a
// level seen before come back only while the palette has not changed since.
TEST_F(ColourTest, BrightnessChangesReachTheColoursOfTheNextDrawnLine)
{
    // Setting the address to 0 and then writing each colour low byte first fills all 256 palette
    // entries.
    W(0x2121, 0);
    for (int i = 0; i < 256; i++) {
        const uint16_t colour = static_cast<uint16_t>((i * 0x0123) & 0x7FFF);
        W(0x2122, static_cast<uint8_t>(colour));
        W(0x2122, static_cast<uint8_t>(colour >> 8));
    }
    PPU.ForcedBlanking = 0;
    auto draw_line = [] {
        IPPU.FirstUndrawnLine = 0;
        IPPU.CurrentLine = 1;
        CrvRenderPendingLines();
    };
    auto expect_level = [](int b) {
        const uint8_t *row = BrightnessTable[b];
        for (int c = 0; c < 256; c++)
            ASSERT_EQ(IPPU.ScreenColours[c], CrvConvertColour(PPU.CGDATA[c], row)) << b << " " << c;
        for (int i = 0; i < 64; i++)
            ASSERT_EQ(CappedAddTable[i], i < row[31] ? i : row[31]) << b << " " << i;
    };
    struct Step {
        int brightness;
        int colour_index;  // -1: the palette stays
        uint16_t colour;
    } steps[] = {
        {15, -1, 0}, {7, -1, 0},     {15, -1, 0},    {15, 3, 0x7FFF},  // level 7 is now out of date
        {7, -1, 0},  {3, 4, 0x1234},                                   // a palette write before the line
        {15, -1, 0}, {0, -1, 0},     {8, 5, 0x03E0},
    };
    // After step 4 writes colour 3, level 7's earlier colours are out of date, so the return to 7
    // must convert them again.
    for (const Step &step : steps) {
        SCOPED_TRACE(step.brightness);
        W(0x2100, static_cast<uint8_t>(step.brightness));
        const uint8_t *row = BrightnessTable[step.brightness];
        // This is checked before draw_line, so the 0x2100 write alone must already have rebuilt
        // the direct colour maps.
        EXPECT_EQ(DirectColourMaps[7][0xFF], CrvPackColour(row[30], row[30], row[28]));
        if (step.colour_index >= 0) {
            W(0x2121, static_cast<uint8_t>(step.colour_index));
            W(0x2122, static_cast<uint8_t>(step.colour));
            W(0x2122, static_cast<uint8_t>(step.colour >> 8));
        }
        draw_line();
        expect_level(step.brightness);
    }
}

}  // namespace
