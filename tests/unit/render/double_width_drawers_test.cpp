// Double-width layouts: output equals the normal layout's with every pixel
// doubled, the even column alone decides, the interlace row orders, and the
// double-width one-pixel writers.
#include "reference_drawers.h"

namespace corvid::test {
namespace {

// Fixture for the double-width tests, which run with TileFetch.TileBase at zero.
class DoubleWidthDrawersTest : public RenderFixture {
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        TileFetch.TileBase = 0;
    }
};

// Runs every math operation and all three drawer kinds over 60 random rounds each. The wide
// buffers start as the normal buffers with every pixel doubled. After the same call at doubled x,
// the wide screen and depths must still equal the normal result doubled, pixel for pixel.
TEST_F(DoubleWidthDrawersTest, EqualsNormalLayoutWithEveryPixelDoubled)
{
    const uint32_t rows = 10;
    std::vector<uint16_t> wScreen(screen.size()), wSub(sub.size());
    std::vector<uint8_t> wDepth(depth.size()), wSubDepth(subDepth.size());
    for (int op = 0; op < 9; op++) {
        for (DrawerKind kind : {KindTile, KindClipped, KindMosaic}) {
            for (int round = 0; round < 60; round++) {
                SCOPED_TRACE(testing::Message() << "op " << op << " kind " << int(kind) << " round " << round);
                Randomise();
                WriteTile(32, 4, [&](int, int) { return (rng() & 3) ? rng() & 15 : 0u; });
                CrvInvalidateTileCaches(32);
                // The wide buffers hold each normal pixel twice; the odd sub-screen
                // columns are noise that must not matter.
                for (uint32_t i = 0; i < rows * 512; i++) {
                    // Maps wide index i to the normal pixel it doubles, past the 512-entry margin:
                    // i = 513 (row 1, column 1) gives 512 + 0 + 512 = 1024.
                    uint32_t n = (i / 512) * 512 + (i % 512) / 2 + 512;
                    wScreen[i + 512] = screen[n];
                    wDepth[i + 512] = depth[n];
                    wSub[i + 512] = (i & 1) ? static_cast<uint16_t>(rng()) : sub[n];
                    wSubDepth[i + 512] = (i & 1) ? static_cast<uint8_t>(rng()) : subDepth[n];
                }
                // x stays below 240, so the drawn tile stays on its row.
                uint32_t x = rng() % 240, line = rng() % 3;
                // The word is tile 1 with a random palette in bits 10 to 12 and random flips in
                // bits 14 and 15.
                uint32_t word = 1 | ((rng() & 7) << 10) | (rng() & 0xC000);
                uint32_t start = rng() % 9, width = 1 + rng() % 8, rowOffset = 8 * (rng() % 5);
                uint32_t lines = 1 + rng() % 4;
                GFX.ClipToBlack = rng() & 1;
                GFX.FixedColour = rng() & 0xFFFF;
                GFX.DepthTest = static_cast<uint8_t>(rng() % 40);
                GFX.DepthWrite = static_cast<uint8_t>(rng() % 40);

                DrawCall normal{kind, word, line * 512 + x, start, width, rowOffset, lines};
                // Only the low three bits of a mosaic call's start are used here.
                if (kind == KindMosaic)
                    normal.startPixel &= 7;
                DrawCall wide = normal;
                // Only the column doubles. Both layouts step 512 per line, so the line part of the
                // offset is unchanged.
                wide.offset = line * 512 + 2 * x;
                CallMember(LayoutNormal, op, normal);
                // The double-width call draws into the wide copies. PointBuffers is called
                // afterwards, before the comparison.
                GFX.Target = wScreen.data() + 512;
                GFX.TargetDepth = wDepth.data() + 512;
                GFX.SubScreen = wSub.data() + 512;
                GFX.SubDepthBuffer = wSubDepth.data() + 512;
                CallMember(LayoutDoubleWidth, op, wide);
                PointBuffers();
                for (uint32_t i = 0; i < rows * 512; i++) {
                    uint32_t n = (i / 512) * 512 + (i % 512) / 2 + 512;
                    ASSERT_EQ(wScreen[i + 512], screen[n]) << "pixel " << i;
                    ASSERT_EQ(wDepth[i + 512], depth[n]) << "pixel " << i;
                }
            }
        }
    }
}

// A pixel is drawn only when the stored depth is below DepthTest. The pair (0, 1) is skipped
// because Depth(0) is 10, even though Depth(1) is 0. The pair (2, 3) is drawn because Depth(2) is
// 0, so both columns take depth 12 and colour 4, and Depth(3)'s 30 is overwritten.
TEST_F(DoubleWidthDrawersTest, EvenColumnDecidesForThePair)
{
    WriteTile(32, 4, [](int, int) { return 4u; });
    GFX.DepthTest = 10;
    GFX.DepthWrite = 12;
    std::fill(depth.begin(), depth.end(), 0);
    Depth(0) = 10;  // even column of pixel 0: not drawn although its odd column is 0
    Depth(3) = 30;  // odd column of pixel 1: overwritten
    Screen(0) = Screen(1) = 0xAAAA;
    CallMember(LayoutDoubleWidth, MathNone, {KindTile, 1, 0, 0, 0, 0, 1});
    EXPECT_EQ(Screen(0), 0xAAAA);
    EXPECT_EQ(Screen(1), 0xAAAA);
    EXPECT_EQ(Depth(1), 0);
    EXPECT_EQ(Depth(2), 12);
    EXPECT_EQ(Depth(3), 12);
    EXPECT_EQ(Screen(3), IPPU.ScreenColours[4]);

    // Clipped: StartPixel 6, Width 2 draws the pairs at 12 and 14 only.
    std::fill(depth.begin(), depth.end(), 0);
    // Tile columns 6 and 7 become screen columns 12 to 15.
    CallMember(LayoutDoubleWidth, MathAdd, {KindClipped, 1, 0, 6, 2, 0, 1});
    for (int i = 0; i < 20; i++)
        EXPECT_EQ(Depth(i), (i >= 12 && i < 16) ? 12 : 0) << i;
    // A mosaic block of Width 4 and LineCount 3: 8 columns on 3 lines.
    std::fill(depth.begin(), depth.end(), 0);
    // A width of 4 doubles to 8 columns, and over 3 lines that is 24 pixels at depth 12.
    CallMember(LayoutDoubleWidth, MathSub, {KindMosaic, 1, 100, 0, 4, 0, 3});
    int drawn = static_cast<int>(std::count(depth.begin(), depth.end(), 12));
    EXPECT_EQ(drawn, 24);
    EXPECT_EQ(Depth(100 + 1024 + 7), 12);
}

// Tile rows shown on the four lines of an interlaced field.
std::vector<uint32_t> ShownRows(RenderFixture &f, PixelLayout layout, uint32_t word, uint32_t rowOffset, uint32_t field,
                                uint32_t lines, DrawerKind kind)
{
    // The field is 0 or 8 here. In the checks below it adds one row: on field 8, row offset 24
    // shows row 2 * 3 + 1 = 7.
    TileFetch.FieldRowOffset = static_cast<uint8_t>(field);
    std::fill(f.depth.begin(), f.depth.end(), 0);
    std::fill(f.screen.begin(), f.screen.end(), 0);
    DrawCall c{kind, word, 0, 0, 2, rowOffset, lines};
    CallMember(layout, MathNone, c);
    std::vector<uint32_t> rows;
    // Tile pixels are row + 1 and ScreenColours[i] is i, so a shown value minus one is the row,
    // and 0 means the line was not drawn. Lines are read 1024 apart.
    for (uint32_t l = 0; l < 6; l++) {
        uint16_t v = f.Screen(static_cast<int32_t>(l * 1024 + 1));
        if (v)
            rows.push_back(v - 1u);
    }
    return rows;
}

// Field 0 shows the even rows and field 8 the odd rows. Bit 15 reverses the order: 7 - 0 = 7
// first. With both flips, row offset 24 on field 8 shows 7 - 7 = 0. A mosaic block with row offset
// 8 shows row 3, or 7 - 3 = 4 when flipped, on every line.
TEST_F(DoubleWidthDrawersTest, InterlaceRowOrders)
{
    WriteTile(32, 4, [](int, int y) { return static_cast<uint32_t>(y + 1); });
    for (int i = 0; i < 16; i++)
        IPPU.ScreenColours[i] = static_cast<uint16_t>(i);
    // A 1024 stride makes each field line step over the other field's line.
    GFX.LineStride = 1024;
    using R = std::vector<uint32_t>;
    for (PixelLayout layout : {LayoutDoubleWidthInterlace, LayoutHiresInterlace}) {
        SCOPED_TRACE(int(layout));
        EXPECT_EQ(ShownRows(*this, layout, 1, 0, 0, 4, KindTile), (R{0, 2, 4, 6}));
        EXPECT_EQ(ShownRows(*this, layout, 1, 0, 8, 4, KindTile), (R{1, 3, 5, 7}));
        EXPECT_EQ(ShownRows(*this, layout, 0x8001, 0, 0, 4, KindTile), (R{7, 5, 3, 1}));
        EXPECT_EQ(ShownRows(*this, layout, 0x8001, 0, 8, 4, KindTile), (R{6, 4, 2, 0}));
        EXPECT_EQ(ShownRows(*this, layout, 1, 24, 8, 1, KindClipped), (R{7}));
        EXPECT_EQ(ShownRows(*this, layout, 0xC001, 24, 8, 1, KindClipped), (R{0}));
        // A mosaic block samples one row for all its lines.
        EXPECT_EQ(ShownRows(*this, layout, 1, 8, 8, 5, KindMosaic), (R{3, 3, 3, 3, 3}));
        EXPECT_EQ(ShownRows(*this, layout, 0x8001, 8, 8, 2, KindMosaic), (R{4, 4}));
    }
}

using Writer = void (*)(uint32_t, uint8_t, uint32_t, uint8_t, uint8_t);

// The three double-width one-pixel writers are checked against ReferenceMath with random clip,
// depths and fixed colour. Pixel 0, or a depth at or above the test, must leave both buffers
// untouched. Otherwise both columns of the pair take the colour and the depth. The matching normal
// writer is then run from the same state.
TEST_F(DoubleWidthDrawersTest, OnePixelWriters)
{
    const Writer writers[] = {CrvWriteDoubleWidthMathPixelAddHalf, CrvWriteDoubleWidthMathPixelSubHalf,
                              CrvWriteDoubleWidthMathPixelAddHalfCapped};
    const Writer normal[] = {CrvWriteMathPixelAddHalf, CrvWriteMathPixelSubHalf, CrvWriteMathPixelAddHalfCapped};
    const int ops[] = {MathAddHalf, MathSubHalf, MathAddHalfCapped};
    PPU.Brightness = 12;
    CrvRebuildColourTables();
    GFX.ColourMap = GFX.UnclippedColourMap = IPPU.ScreenColours;
    for (int w = 0; w < 3; w++) {
        for (int round = 0; round < 200; round++) {
            Randomise();
            bool K = rng() & 1;
            GFX.ClipToBlack = K;
            GFX.ColourMap = K ? BlackColourMap : IPPU.ScreenColours;
            GFX.FixedColour = rng() & 0xFFFF;
            uint8_t pixel = static_cast<uint8_t>(rng() % 4), test = static_cast<uint8_t>(rng() % 40),
                    write = static_cast<uint8_t>(rng() % 40);
            // Both the offset and the doubled column are even, so pos is the left column of a
            // pair.
            uint32_t column = rng() % 8, offset = 2 * (rng() % 200);
            uint32_t pos = offset + 2 * column;
            std::vector<uint16_t> s = screen;
            std::vector<uint8_t> d = depth;
            writers[w](column, pixel, offset, test, write);
            // The copied vectors are indexed 512 past the positions that Screen and Depth take.
            if (pixel == 0 || d[pos + 512] >= test) {
                ASSERT_EQ(screen, s);
                ASSERT_EQ(depth, d);
                continue;
            }
            uint16_t want = ReferenceMath(ops[w], K, GFX.ColourMap[pixel], Sub(pos), SubDepth(pos), GFX.FixedColour);
            ASSERT_EQ(Screen(pos), want);
            ASSERT_EQ(Screen(pos + 1), want);
            ASSERT_EQ(Depth(pos), write);
            ASSERT_EQ(Depth(pos + 1), write);

            // The normal writer puts the same colour at Offset + Column.
            screen = s;
            depth = d;
            normal[w](column, pixel, offset, test, write);
            if (d[offset + column + 512] < test) {
                ASSERT_EQ(Screen(offset + column), ReferenceMath(ops[w], K, GFX.ColourMap[pixel], Sub(offset + column),
                                                                 SubDepth(offset + column), GFX.FixedColour));
            }
        }
    }
    // Clipped to black over a layer pixel: the add writes the pixel (bit 5
    // re-derived), the subtract writes black; both write the depth.
    std::fill(depth.begin(), depth.end(), 0);
    GFX.ClipToBlack = 1;
    GFX.ColourMap = BlackColourMap;
    // The sub pixel has bit 10 set and bit 5 clear, and its depth carries 0x20. Clipped to black,
    // the add writes the sub pixel with bit 5 copied from bit 10 (0x843F). The subtract writes
    // black, and still writes the depth 7.
    Sub(0) = 0x841F;
    SubDepth(0) = 0x24;
    CrvWriteDoubleWidthMathPixelAddHalf(0, 1, 0, 5, 7);
    EXPECT_EQ(Screen(0), 0x843F);
    EXPECT_EQ(Screen(1), 0x843F);
    std::fill(depth.begin(), depth.end(), 0);
    CrvWriteDoubleWidthMathPixelSubHalf(0, 1, 0, 5, 7);
    EXPECT_EQ(Screen(0), 0);
    EXPECT_EQ(Depth(1), 7);
}

}  // namespace
}  // namespace corvid::test
