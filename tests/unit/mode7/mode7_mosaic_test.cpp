// Mode 7 mosaic: block rows aligned to the last mosaic change, block columns
// aligned to the line, samples taken at each block's first column.
#include "mode7_fixture.h"

namespace {

class Mode7MosaicTest : public Mode7Test {
protected:
    void SetUp() override
    {
        Mode7Test::SetUp();
        // Every line reads plane row 0, line L starting at plane x 10 L.
        for (uint32_t line = 0; line < 240; line++)
            LineMatrix[line] = {0x100, 0, 0, 0, 0, 0, static_cast<int16_t>(10 * line), 0};
        FillPlaneRow(0, RowValue);
    }
    void Mosaic(uint8_t size, bool bg1, bool bg2 = false)
    {
        PPU.Mosaic = size;
        PPU.BGMosaic[0] = bg1;
        PPU.BGMosaic[1] = bg2;
    }
    // The colour of plane x u on row 0.
    static uint16_t At(uint32_t u) { return Colour(RowValue(u)); }
    static void ExpectUntouched(uint32_t line)
    {
        for (uint32_t x = 0; x < 512; x++)
            ASSERT_EQ(Depth(line, x), 0) << "line " << line << " x " << x;
    }
};

TEST_F(Mode7MosaicTest, BlocksAlignToTheMosaicStart)
{
    Mosaic(4, true);
    Lines(6, 13);
    NormalMode7BG1MosaicDrawers[MathNone](0, 256, 32);
    for (uint32_t line = 6; line <= 13; line++) {
        uint32_t block = line < 8 ? 4 : line < 12 ? 8 : 12;
        for (uint32_t x = 0; x < 256; x++)
            ASSERT_EQ(Pixel(line, x), At(10 * block + x / 4 * 4)) << line << " " << x;
    }
    ExpectUntouched(5);
    ExpectUntouched(14);

    NextRow();
    Mosaic(4, true);
    PPU.MosaicStart = 5;
    Lines(6, 9);
    NormalMode7BG1MosaicDrawers[MathNone](0, 16, 32);
    for (uint32_t line = 6; line <= 8; line++)
        EXPECT_EQ(Pixel(line, 0), At(50)) << line;
    EXPECT_EQ(Pixel(9, 0), At(90));
    ExpectUntouched(5);
}

TEST_F(Mode7MosaicTest, AlignmentAboveTheStartIsUnsignedButNeverSkipsTheLayer)
{
    // (3 - 5) mod 3 taken on 32-bit unsigned numbers is 2: the block is 1-3.
    MosaicRows r = CrvMosaicRows(3, 5, 3);
    EXPECT_EQ(r.Offset, 2u);
    EXPECT_EQ(r.FirstBlock, 1);
    Mosaic(3, true);
    PPU.MosaicStart = 5;
    Lines(3, 4);
    NormalMode7BG1MosaicDrawers[MathNone](0, 8, 32);
    EXPECT_EQ(Pixel(3, 0), At(10));
    EXPECT_EQ(Pixel(4, 0), At(40));

    // An offset larger than the first line puts the block's start above
    // line 0: the block is still drawn, with the registers of the pass's
    // first line, and the blocks after it keep the alignment.
    NextRow();
    Mosaic(3, true);
    PPU.MosaicStart = 2;
    Lines(0, 10);
    r = CrvMosaicRows(0, 2, 3);
    EXPECT_EQ(r.FirstBlock, -2);
    NormalMode7BG1MosaicDrawers[MathNone](0, 256, 32);
    for (uint32_t line = 0; line <= 10; line++) {
        uint32_t block = line == 0 ? 0 : 1 + (line - 1) / 3 * 3;
        for (uint32_t x = 0; x < 256; x++)
            ASSERT_EQ(Pixel(line, x), At(10 * block + x / 3 * 3)) << line << " " << x;
    }
}

TEST_F(Mode7MosaicTest, BlockColumnsCoverTheSpanOnly)
{
    Mosaic(4, true);
    NormalMode7BG1MosaicDrawers[MathNone](3, 10, 32);
    EXPECT_EQ(Depth(0, 2), 0);
    EXPECT_EQ(Pixel(0, 3), At(0));
    for (uint32_t x = 4; x < 8; x++)
        EXPECT_EQ(Pixel(0, x), At(4)) << x;
    EXPECT_EQ(Pixel(0, 8), At(8));
    EXPECT_EQ(Pixel(0, 9), At(8));
    EXPECT_EQ(Depth(0, 10), 0);

    // Under horizontal flip the walk starts at column 11.
    NextRow();
    Mosaic(4, true);
    PPU.Mode7HFlip = 1;
    NormalMode7BG1MosaicDrawers[MathNone](3, 10, 32);
    EXPECT_EQ(Pixel(0, 3), At(11));
    EXPECT_EQ(Pixel(0, 5), At(7));
    EXPECT_EQ(Pixel(0, 9), At(3));
    EXPECT_EQ(Depth(0, 10), 0);
}

TEST_F(Mode7MosaicTest, TransparentSampleKeepsTheBlockEmpty)
{
    SetPlanePixel(4, 0, 0);
    Mosaic(4, true);
    Lines(0, 3);
    NormalMode7BG1MosaicDrawers[MathNone](0, 12, 32);
    for (uint32_t line = 0; line <= 3; line++) {
        EXPECT_EQ(Pixel(line, 3), At(0));
        for (uint32_t x = 4; x < 8; x++)
            EXPECT_EQ(Depth(line, x), 0) << line << " " << x;
        EXPECT_EQ(Pixel(line, 8), At(8));
    }
}

TEST_F(Mode7MosaicTest, BG2FollowsBG1ForBlockHeight)
{
    for (uint32_t u = 0; u < 1024; u++)
        SetPlanePixel(u, 0, static_cast<uint8_t>(0x80 | (u % 127 + 1)));
    auto at = [](uint32_t u) { return Colour(u % 127 + 1); };

    // Own enable only: horizontal blocks, each line from its own transform.
    Mosaic(4, false, true);
    Lines(0, 3);
    NormalMode7BG2MosaicDrawers[MathNone](0, 16, 32);
    for (uint32_t line = 0; line <= 3; line++) {
        EXPECT_EQ(Pixel(line, 6), at(10 * line + 4)) << line;
        EXPECT_EQ(Depth(line, 6), 43);
    }

    // BG1's enable only: vertical blocks, every column sampled.
    NextRow();
    for (uint32_t u = 0; u < 1024; u++)
        SetPlanePixel(u, 0, static_cast<uint8_t>(u % 127 + 1));
    Mosaic(4, true, false);
    Lines(0, 3);
    NormalMode7BG2MosaicDrawers[MathNone](0, 16, 32);
    for (uint32_t line = 0; line <= 3; line++) {
        EXPECT_EQ(Pixel(line, 6), at(6)) << line;
        EXPECT_EQ(Pixel(line, 7), at(7)) << line;
        EXPECT_EQ(Depth(line, 6), 35);
    }
}

TEST_F(Mode7MosaicTest, WideLayoutsKeepTheBlocks)
{
    // Double width: a 4 x 4 block covers 8 elements on 4 lines.
    Mosaic(4, true);
    Lines(2, 9);
    DoubleWidthMode7BG1MosaicDrawers[MathNone](4, 8, 32);
    for (uint32_t line = 2; line <= 9; line++) {
        uint32_t block = line < 4 ? 0 : line < 8 ? 4 : 8;
        for (uint32_t e = 8; e < 16; e++)
            ASSERT_EQ(Pixel(line, e), At(10 * block + 4)) << line << " " << e;
        EXPECT_EQ(Depth(line, 7), 0);
        EXPECT_EQ(Depth(line, 16), 0);
    }
    ExpectUntouched(1);
    ExpectUntouched(10);

    // Hires: the block's main pixels land in the odd elements, the sub screen
    // in the even ones, each pair with its own depth test.
    NextRow();
    Mosaic(4, true);
    for (uint32_t e = 0; e < 512; e++)
        Sub(0, e) = static_cast<uint16_t>(0x4000 + e);
    GFX.DepthBuffer[2 * 6] = 60;
    HiresMode7BG1MosaicDrawers[MathNone](4, 8, 32);
    EXPECT_EQ(Pixel(0, 9), At(4));
    EXPECT_EQ(Pixel(0, 10), 0x4000 + 10);
    EXPECT_EQ(Pixel(0, 13), 0);  // column 6 failed its depth test
    EXPECT_EQ(Depth(0, 12), 60);
    EXPECT_EQ(Pixel(0, 15), At(4));
    EXPECT_EQ(Pixel(0, 16), 0x4000 + 16);
    EXPECT_EQ(Depth(0, 17), 0);
}

}  // namespace
