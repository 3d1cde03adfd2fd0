// Mode 7 BG1 and BG2 in the normal layout: the transform, the screen-over
// modes, flips, transparency, depth, colour maps and the colour-math slots.
#include <random>

#include "mode7_fixture.h"
#include "render/colour_math.h"

namespace {

// Clip10 keeps the low ten bits of a non-negative value (1500 gives 476, 1024 gives 0), while a
// negative one gets every bit from 10 up set (-1500 gives -476, -1025 gives -1).
TEST(Mode7Transform, Clip10AndSigned13)
{
    struct Case {
        int32_t in, out;
    };
    for (Case c : {Case{1500, 476}, {-1500, -476}, {1024, 0}, {-1025, -1}, {1023, 1023}, {-1024, -1024}, {0, 0}})
        EXPECT_EQ(CrvMode7Clip10(c.in), c.out) << c.in;
    // Signed13 reads bit 12 as the sign: 0x3FFF keeps 0x1FFF, which is -1.
    EXPECT_EQ(CrvMode7Signed13(0x1000), -4096);
    EXPECT_EQ(CrvMode7Signed13(0x0FFF), 4095);
    EXPECT_EQ(CrvMode7Signed13(static_cast<int16_t>(0xE005)), 5);  // bits 13-15 ignored
    EXPECT_EQ(CrvMode7Signed13(static_cast<int16_t>(0x3FFF)), -1);
}

TEST(Mode7Transform, LineNumber)
{
    EXPECT_EQ(CrvMode7LineNumber(0, false), 1);
    EXPECT_EQ(CrvMode7LineNumber(0, true), 254);
    EXPECT_EQ(CrvMode7LineNumber(254, false), 255);
    EXPECT_EQ(CrvMode7LineNumber(254, true), 0);
}

// Only the products with the scroll and line offsets drop to a multiple of 64; the A · x0 term for
// the starting column is kept whole.
TEST(Mode7Transform, StartSampleRoundsTheMatrixTermsOnly)
{
    // A = 3, dx = 5: A·dx = 15 is rounded down to 0, A·x0 = 30 is not.
    LineMatrixRecord m = {3, 0, 0, 0, 0, 0, 5, 0};
    Mode7LineStart s = CrvMode7StartLine(m, 0, 10, false, false);
    EXPECT_EQ(s.X, 30u);
    EXPECT_EQ(s.StepX, 3u);
    // B·yy and D·yy are rounded as well: B = 100, yy = 1 gives 64.
    m = {0, 100, 0, 100, 0, 0, 0, 0};
    s = CrvMode7StartLine(m, 0, 0, false, false);
    EXPECT_EQ(s.X, 64u);
    EXPECT_EQ(s.Y, 64u);

    // Extreme values wrap as 32-bit two's complement; centre 0x1000 is -4096.
    m = {-32768, -32768, 32767, 32767, 0x1000, 0x0FFF, 0x0FFF, 0x1000};
    s = CrvMode7StartLine(m, 254, 255, true, true);
    int64_t a = -32768, b = -32768, c = 32767, d = 32767, cx = -4096, cy = 4095;
    // dx is HOFS minus the centre, 4095 - (-4096), and dy is -4096 - 4095, both passed through
    // Clip10 before multiplying.
    int64_t dx = CrvMode7Clip10(4095 + 4096), dy = CrvMode7Clip10(-4096 - 4095), yy = 0;
    auto r64 = [](int64_t p) { return p & ~int64_t{63}; };
    EXPECT_EQ(s.X, static_cast<uint32_t>(r64(a * dx) + r64(b * dy) + r64(b * yy) + cx * 256 + a * 255));
    EXPECT_EQ(s.Y, static_cast<uint32_t>(r64(c * dx) + r64(d * dy) + r64(d * yy) + cy * 256 + c * 255));
    EXPECT_EQ(s.StepX, 32768u);
    EXPECT_EQ(s.StepY, static_cast<uint32_t>(-32767));
}

TEST_F(Mode7Test, IdentityShowsPlaneRowOneBelowTheLine)
{
    FillPlaneRow(1, RowValue);
    SetPlanePixel(3, 54, 77);
    NormalMode7BG1Drawers[MathNone](0, 256, 32);
    for (uint32_t x = 0; x < 256; x++) {
        ASSERT_EQ(Pixel(0, x), Colour(RowValue(x))) << x;
        ASSERT_EQ(Depth(0, x), 39);
    }
    // The span end is exclusive, so column 256 stays untouched.
    EXPECT_EQ(Pixel(0, 256), 0);

    // Vertical flip: line 200 reads plane row 254 - 200 = 54.
    PPU.Mode7VFlip = 1;
    Lines(200, 200);
    NormalMode7BG1Drawers[MathNone](0, 256, 32);
    EXPECT_EQ(Pixel(200, 3), Colour(77));
    EXPECT_EQ(Depth(200, 4), 0);
}

// Repeat 0 wraps the plane (1030 becomes 6, -1 becomes 1023), 1 and 2 draw nothing off the plane,
// and 3 shows character 0 there.
TEST_F(Mode7Test, ScreenOverModes)
{
    // Line 0 reads plane row 1. HOFS 1023 puts column 7 at plane x 1030;
    // HOFS -1 puts column 0 at plane x -1.
    struct Case {
        uint8_t repeat;
        int16_t hofs;
        uint32_t column;
        int expected;  // colour index, -1 for nothing drawn
    };
    const Case cases[] = {
        {0, 1023, 7, 0x55}, {0, -1, 0, 0x66}, {2, 1023, 7, -1}, {2, -1, 0, -1},
        {1, -1, 0, -1},     {3, -1, 0, 0x77}, {3, 1023, 7, -1},  // plane x 1030: char 0 column 6 is 0
        {3, 1017, 7, 0x70},                                      // plane x 1024: char 0 column 0
    };
    // Each case writes its own pixels again after NextRow and draws one column only.
    for (const Case &c : cases) {
        NextRow();
        SetPlanePixel(6, 1, 0x55);
        SetPlanePixel(1023, 1, 0x66);
        SetTile0Pixel(7, 1, 0x77);
        SetTile0Pixel(0, 1, 0x70);
        PPU.Mode7Repeat = c.repeat;
        LineMatrix[0].M7HOFS = c.hofs;
        NormalMode7BG1Drawers[MathNone](c.column, c.column + 1, 32);
        if (c.expected < 0) {
            EXPECT_EQ(Depth(0, c.column), 0) << int(c.repeat) << " " << c.hofs;
        } else {
            EXPECT_EQ(Pixel(0, c.column), Colour(c.expected)) << int(c.repeat) << " " << c.hofs;
            EXPECT_EQ(Depth(0, c.column), 39);
        }
    }
}

// Under the flip the span is read backwards, so column x shows plane x 10 + 19 - x.
TEST_F(Mode7Test, HorizontalFlipMirrorsEachSpan)
{
    FillPlaneRow(1, RowValue);
    PPU.Mode7HFlip = 1;
    NormalMode7BG1Drawers[MathNone](10, 20, 32);
    for (uint32_t x = 10; x < 20; x++)
        EXPECT_EQ(Pixel(0, x), Colour(RowValue(29 - x))) << x;
    EXPECT_EQ(Depth(0, 9), 0);
    EXPECT_EQ(Depth(0, 20), 0);

    NextRow();
    FillPlaneRow(1, RowValue);
    PPU.Mode7HFlip = 1;
    NormalMode7BG1Drawers[MathNone](0, 100, 32);
    // Each span is mirrored on its own: 0-100 gives 99 - x, 150-256 gives 405 - x.
    NormalMode7BG1Drawers[MathNone](150, 256, 32);
    EXPECT_EQ(Pixel(0, 0), Colour(RowValue(99)));
    EXPECT_EQ(Pixel(0, 99), Colour(RowValue(0)));
    EXPECT_EQ(Pixel(0, 150), Colour(RowValue(255)));
    EXPECT_EQ(Pixel(0, 255), Colour(RowValue(150)));
    EXPECT_EQ(Depth(0, 120), 0);
}

// Index 0 is transparent and the depth test is strictly greater: a stored 39 keeps its pixel, a
// stored 38 is overwritten.
TEST_F(Mode7Test, ZeroPixelsAndEqualDepthAreNotDrawn)
{
    FillPlaneRow(1, [](uint32_t u) { return static_cast<uint8_t>(u & 1 ? 9 : 0); });
    GFX.DepthBuffer[3] = 39;
    GFX.DepthBuffer[5] = 38;
    GFX.Screen[3] = GFX.Screen[5] = 0xBEEF;
    NormalMode7BG1Drawers[MathNone](0, 8, 32);
    EXPECT_EQ(Depth(0, 0), 0);
    EXPECT_EQ(Pixel(0, 0), 0);
    EXPECT_EQ(Pixel(0, 1), Colour(9));
    EXPECT_EQ(Pixel(0, 3), 0xBEEF);  // Z 39 is not above 39
    EXPECT_EQ(Pixel(0, 5), Colour(9));
    EXPECT_EQ(Depth(0, 5), 39);
    // Depth base 0 (sub screen without colour math) leaves 7 behind.
    NormalMode7BG1Drawers[MathNone](8, 10, 0);
    EXPECT_EQ(Depth(0, 9), 7);
}

// BG2 uses the low seven bits as the colour index and bit 7 as priority: 43 when set, 35 when
// clear; 0x80 is index 0 and stays transparent.
TEST_F(Mode7Test, BG2PriorityBitAndColours)
{
    Memory.RegisterFile[0x2130] = 1;  // direct colour: BG1 only
    SetPlanePixel(0, 1, 0x80);
    SetPlanePixel(1, 1, 0x81);
    SetPlanePixel(2, 1, 0x01);
    NormalMode7BG2Drawers[MathNone](0, 3, 32);
    EXPECT_EQ(Depth(0, 0), 0);
    EXPECT_EQ(Pixel(0, 1), Colour(1));
    EXPECT_EQ(Depth(0, 1), 43);
    EXPECT_EQ(Pixel(0, 2), Colour(1));
    EXPECT_EQ(Depth(0, 2), 35);
    // Direct colour does not reach BG2, whose unclipped map stays the palette.
    EXPECT_EQ(GFX.UnclippedColourMap, IPPU.ScreenColours);

    // BG1 (39) drawn first: a priority-0 BG2 pixel stays below it, a
    // priority-1 one covers it.
    NextRow();
    Memory.RegisterFile[0x2130] = 1;
    SetPlanePixel(0, 1, 0x81);
    SetPlanePixel(1, 1, 0x01);
    // BG1 draws both columns at 39 through the direct-colour map.
    NormalMode7BG1Drawers[MathNone](0, 2, 32);
    EXPECT_EQ(Pixel(0, 1), DirectColourMaps[0][0x01]);
    // Column 0 (priority 1, 43) covers BG1, column 1 (priority 0, 35) does not.
    NormalMode7BG2Drawers[MathNone](0, 2, 32);
    EXPECT_EQ(Pixel(0, 0), Colour(1));
    EXPECT_EQ(Depth(0, 0), 43);
    EXPECT_EQ(Pixel(0, 1), DirectColourMaps[0][0x01]);
    EXPECT_EQ(Depth(0, 1), 39);

    // Outside the plane with character 0 shown, BG2 keeps its priority bit.
    NextRow();
    // 0x85 in character 0 is index 5 with the priority bit set.
    SetTile0Pixel(7, 1, 0x85);
    PPU.Mode7Repeat = 3;
    LineMatrix[0].M7HOFS = -1;
    NormalMode7BG2Drawers[MathNone](0, 1, 32);
    EXPECT_EQ(Pixel(0, 0), Colour(5));
    EXPECT_EQ(Depth(0, 0), 43);
}

TEST_F(Mode7Test, ColourMapsAreSetEvenWhenNothingIsDrawn)
{
    Memory.RegisterFile[0x2130] = 1;
    // Even with an empty span the drawer sets both maps before drawing.
    NormalMode7BG1Drawers[MathAdd](5, 5, 32);
    EXPECT_EQ(GFX.UnclippedColourMap, DirectColourMaps[0]);
    EXPECT_EQ(GFX.ColourMap, DirectColourMaps[0]);
    GFX.ClipToBlack = 1;
    // Last below first leaves no lines to draw, yet clip-to-black still points ColourMap at the
    // black map while the unclipped map stays direct.
    Lines(3, 2);
    FillPlaneRow(4, RowValue);
    NormalMode7BG1MosaicDrawers[MathNone](0, 256, 32);
    EXPECT_EQ(GFX.UnclippedColourMap, DirectColourMaps[0]);
    EXPECT_EQ(GFX.ColourMap, BlackColourMap);
    for (uint32_t line = 0; line < 5; line++)
        EXPECT_EQ(Depth(line, 0), 0);
}

TEST_F(Mode7Test, ClippedToBlackAndFixedColourSource)
{
    FillPlaneRow(1, RowValue);
    GFX.ClipToBlack = 1;
    // Clipped pixels come out black but still write their depth.
    NormalMode7BG1Drawers[MathNone](0, 4, 32);
    EXPECT_EQ(Pixel(0, 2), 0);
    EXPECT_EQ(Depth(0, 2), 39);

    // MathAdd without the layer bit adds the fixed colour, not the sub pixel.
    NextRow();
    // In RGB565 0x0800 is red 1 and 0x0001 blue 1: element 0 lacks the layer bit, so 0x0801 +
    // fixed 0x0001 = 0x0802, and element 1 has it, so 0x0801 + 0x0800 = 0x1001.
    IPPU.ScreenColours[1] = 0x0801;  // red 1, blue 1
    SetPlanePixel(0, 1, 1);
    SetPlanePixel(1, 1, 1);
    GFX.FixedColour = 0x0001;
    Sub(0, 0) = Sub(0, 1) = 0x0800;
    SubDepth(0, 1) = 0x20;
    NormalMode7BG1Drawers[MathAdd](0, 2, 32);
    EXPECT_EQ(Pixel(0, 0), 0x0802);
    EXPECT_EQ(Pixel(0, 1), 0x1001);
}

// The colour-math pixel with the clip-to-black state chosen at run time.
template <ColourMathOp Op>
uint32_t MathPixel(uint32_t c, const uint16_t *sub, const uint8_t *subDepth, uint32_t pos, uint32_t fixed, bool clip)
{
    // Turns the run-time clip flag into the template argument the reference pixel needs.
    return clip ? CrvColourMathPixel<Op, true>(c, sub, subDepth, pos, fixed)
                : CrvColourMathPixel<Op, false>(c, sub, subDepth, pos, fixed);
}

// Each slot's drawer writes what its operation gives for the pixel's own
// sub-screen element, clipped or not.
TEST_F(Mode7Test, EverySlotAppliesItsOperation)
{
    using MathFn = uint32_t (*)(uint32_t, const uint16_t *, const uint8_t *, uint32_t, uint32_t, bool);
    // ops[op] is the reference for drawer slot op, so this order must follow the slot numbering.
    const MathFn ops[9] = {
        MathPixel<MathNone>,    MathPixel<MathAdd>,       MathPixel<MathAddFixedHalf>,
        MathPixel<MathAddHalf>, MathPixel<MathSub>,       MathPixel<MathSubFixedHalf>,
        MathPixel<MathSubHalf>, MathPixel<MathAddCapped>, MathPixel<MathAddHalfCapped>,
    };
    // The mosaic table joins in because SetUp's mosaic size 1 makes it sample like the plain one.
    const CrvMode7Drawer *tables[] = {NormalMode7BG1Drawers, NormalMode7BG2Drawers, NormalMode7BG1MosaicDrawers};
    for (int clip = 0; clip < 2; clip++) {
        for (int table = 0; table < 3; table++) {
            for (uint32_t op = 0; op < 9; op++) {
                NextRow();
                for (uint32_t i = 0; i < 4 * 512; i++) {
                    GFX.SubScreen[i] = static_cast<uint16_t>(i * 0x3B1Fu + 0x4A5);
                    // Mixes sub-depth values with and without the layer bit 0x20, so both
                    // colour-math sources are exercised.
                    GFX.SubDepthBuffer[i] = (i * 7) % 3 ? 0x21 : 0x01;
                }
                // A cap of 25 instead of SetUp's 31 lets a capped slot's result differ from the
                // fixture's table.
                for (uint32_t i = 0; i < 64; i++)
                    CappedAddTable[i] = static_cast<uint8_t>(std::min(i, 25u));
                GFX.FixedColour = 0x7BEF;
                for (uint32_t v = 1; v <= 4; v++)
                    FillPlaneRow(v, [v](uint32_t u) { return static_cast<uint8_t>(u * v + 1); });
                GFX.ClipToBlack = static_cast<uint8_t>(clip);
                Lines(0, 3);
                tables[table][op](0, 256, 32);
                const uint16_t *map = clip ? BlackColourMap : IPPU.ScreenColours;
                for (uint32_t line = 0; line < 4; line++) {
                    for (uint32_t x = 0; x < 256; x++) {
                        uint8_t p = static_cast<uint8_t>(x * (line + 1) + 1);
                        uint32_t index = table == 1 ? p & 0x7F : p;
                        if (!index) {
                            ASSERT_EQ(Depth(line, x), 0);
                            continue;
                        }
                        // The reference reads the same sub-screen element the drawer used for that
                        // column.
                        uint32_t pos = line * 512 + x;
                        uint32_t want = ops[op](map[index], GFX.SubScreen, GFX.SubDepthBuffer, pos, 0x7BEF, clip);
                        ASSERT_EQ(Pixel(line, x), static_cast<uint16_t>(want))
                            << "table " << table << " op " << op << " clip " << clip << " line " << line << " x " << x;
                    }
                }
            }
        }
    }
}

// Outside the repeating mode the columns whose samples lie on the plane are
// read without the edge test: lines that enter and leave the plane, stay on
// it, never reach it, or whose positions wrap past 32 bits must show what
// sampling every column with the edge test shows.
TEST_F(Mode7Test, PlaneEdgesMatchTheBoundedSampler)
{
    // A fixed seed keeps every round reproducible while filling both maps and characters with
    // random bytes.
    std::mt19937 random(7);
    for (uint8_t &b : Memory.VideoRAM)
        b = static_cast<uint8_t>(random());
    // Gives a value in -range to range, so any(4095) covers the full 13-bit offset range.
    auto any = [&](int32_t range) {
        return static_cast<int16_t>(static_cast<int32_t>(random() % (2 * range + 1)) - range);
    };
    for (int round = 0; round < 60; round++) {
        SCOPED_TRACE(round);
        // Repeat 1 to 3 only, since mode 0 wraps instead of leaving the plane.
        PPU.Mode7Repeat = static_cast<uint8_t>(1 + round % 3);
        PPU.Mode7HFlip = random() & 1;
        PPU.Mode7VFlip = random() & 1;
        // 32767 pushes positions past 32 bits; 1024 and 300 give lines that cross, stay on or miss
        // the plane.
        const int32_t scale = round % 4 == 0 ? 32767 : round % 4 == 1 ? 1024 : 300;
        for (uint32_t line = 0; line < 8; line++)
            LineMatrix[line] = {any(scale), any(scale), any(scale), any(scale),
                                any(4095),  any(4095),  any(4095),  any(4095)};
        // left lies in 0-199 and right in left + 1 to 256, so the span is never empty.
        const uint32_t left = random() % 200, right = left + 1 + random() % (256 - left);
        Lines(0, 7);
        std::fill(GFX.Screen, GFX.Screen + 8 * 512, 0);
        std::memset(GFX.DepthBuffer, 0, 8 * 512);
        NormalMode7BG1Drawers[MathNone](left, right, 32);
        for (uint32_t line = 0; line < 8; line++) {
            // As in the extreme StartLine case, a flipped line starts at the span's last column.
            const int32_t x0 = static_cast<int32_t>(PPU.Mode7HFlip ? right - 1 : left);
            Mode7LineStart s =
                CrvMode7StartLine(LineMatrix[line], static_cast<int32_t>(line), x0, PPU.Mode7HFlip, PPU.Mode7VFlip);
            // The positions advance in uint32_t and wrap exactly as the drawer's must.
            for (uint32_t x = left; x < right; x++, s.X += s.StepX, s.Y += s.StepY) {
                // The last argument asks for character 0 off the plane, which only repeat mode 3
                // shows.
                const uint8_t p = CrvMode7SampleBounded(Memory.VideoRAM, s.X, s.Y, PPU.Mode7Repeat == 3);
                ASSERT_EQ(Pixel(line, x), p ? Colour(p) : 0) << line << "," << x;
                ASSERT_EQ(Depth(line, x), p ? 39 : 0) << line << "," << x;
            }
        }
    }
}

}  // namespace
