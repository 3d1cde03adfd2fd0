// Mode 7 in the double-width and hires layouts, and the twelve tables.
#include <set>

#include "mode7_fixture.h"
#include "render/hires_writers.h"

namespace {

const CrvMode7Drawer *const kTables[12] = {
    HiresMode7BG1MosaicDrawers,       HiresMode7BG1Drawers,
    HiresMode7BG2MosaicDrawers,       HiresMode7BG2Drawers,
    DoubleWidthMode7BG1MosaicDrawers, DoubleWidthMode7BG1Drawers,
    DoubleWidthMode7BG2MosaicDrawers, DoubleWidthMode7BG2Drawers,
    NormalMode7BG1MosaicDrawers,      NormalMode7BG1Drawers,
    NormalMode7BG2MosaicDrawers,      NormalMode7BG2Drawers,
};

TEST_F(Mode7Test, DoubleWidthWritesBothElementsFromTheEvenOne)
{
    FillPlaneRow(1, RowValue);
    GFX.DepthBuffer[1] = 255;  // never consulted
    DoubleWidthMode7BG1Drawers[MathNone](0, 256, 32);
    for (uint32_t x = 0; x < 256; x++) {
        ASSERT_EQ(Pixel(0, 2 * x), Colour(RowValue(x))) << x;
        ASSERT_EQ(Pixel(0, 2 * x + 1), Colour(RowValue(x))) << x;
        ASSERT_EQ(Depth(0, 2 * x + 1), 39);
    }
    EXPECT_EQ(Depth(1, 0), 0);

    // MathAdd takes the even element's sub pixel for both.
    NextRow();
    IPPU.ScreenColours[1] = 0x0801;
    SetPlanePixel(0, 1, 1);
    Sub(0, 0) = 0x0001;
    Sub(0, 1) = 0xF000;
    SubDepth(0, 0) = SubDepth(0, 1) = 0x20;
    DoubleWidthMode7BG1Drawers[MathAdd](0, 1, 32);
    EXPECT_EQ(Pixel(0, 0), 0x0802);
    EXPECT_EQ(Pixel(0, 1), 0x0802);
    EXPECT_EQ(Depth(0, 2), 0);
}

TEST_F(Mode7Test, HiresPairsAtTheRowEdges)
{
    FillPlaneRow(1, RowValue);
    for (uint32_t e = 0; e < 1024; e++)
        GFX.SubScreen[e] = static_cast<uint16_t>(0x2000 + e);
    HiresMode7BG1Drawers[MathNone](0, 1, 32);
    EXPECT_EQ(Pixel(0, 0), 0x2000);
    EXPECT_EQ(Pixel(0, 1), Colour(RowValue(0)));
    EXPECT_EQ(Pixel(0, 2), 0x2002);
    EXPECT_EQ(Depth(0, 0), 39);
    EXPECT_EQ(Depth(0, 1), 39);
    EXPECT_EQ(Depth(0, 2), 0);

    GFX.Screen[512] = 0xBEEF;
    HiresMode7BG1Drawers[MathNone](255, 256, 32);
    EXPECT_EQ(Pixel(0, 511), Colour(RowValue(255)));
    EXPECT_EQ(Pixel(0, 510), 0);  // written only by column 254's pair
    EXPECT_EQ(GFX.Screen[512], 0xBEEF);
    EXPECT_EQ(GFX.DepthBuffer[512], 0);

    // Clipped to black: op 0 blacks the even elements; MathAdd gives them the
    // unclipped colour (layer bit set) or the fixed colour, bit 5 from bit 10.
    NextRow();
    IPPU.ScreenColours[3] = 0x0841;
    SetPlanePixel(0, 1, 3);
    SetPlanePixel(1, 1, 3);
    std::fill(GFX.SubScreen, GFX.SubScreen + 512, 0xFFFF);
    GFX.ClipToBlack = 1;
    HiresMode7BG1Drawers[MathNone](0, 1, 32);
    EXPECT_EQ(Pixel(0, 0), 0);
    EXPECT_EQ(Pixel(0, 1), 0);
    EXPECT_EQ(Pixel(0, 2), 0);
    GFX.FixedColour = 0x0400;
    SubDepth(0, 2) = 0x20;
    HiresMode7BG1Drawers[MathAdd](0, 2, 40);
    EXPECT_EQ(Pixel(0, 0), 0x0420);  // fixed colour, bit 5 copied
    EXPECT_EQ(Pixel(0, 2), 0x0420);  // decided by element 0's layer bit
    EXPECT_EQ(Pixel(0, 4), 0x0841);  // unclipped colour 3 (layer bit at 2)
    EXPECT_EQ(Pixel(0, 3), 0xFFFF);  // black plus the sub pixel
}

TEST_F(Mode7Test, HiresTransparentSampleChangesNothing)
{
    SetPlanePixel(0, 1, 0x80);  // BG2: index 0
    std::fill(GFX.SubScreen, GFX.SubScreen + 512, 0x1111);
    for (uint32_t op = 0; op < 9; op++) {
        HiresMode7BG2Drawers[op](0, 1, 32);
        HiresMode7BG1Drawers[op](1, 2, 32);  // BG1 pixel 0
    }
    for (uint32_t e = 0; e < 8; e++) {
        EXPECT_EQ(Pixel(0, e), 0) << e;
        EXPECT_EQ(Depth(0, e), 0) << e;
    }
}

// Each hires drawer writes every sample as the tile renderer's writer of its
// slot does, over a line of mixed pixels, sub-screen values and depths.
TEST_F(Mode7Test, HiresDrawersMatchTheWriters)
{
    for (int kind = 0; kind < 2; kind++) {
        for (int clip = 0; clip < 2; clip++) {
            for (uint32_t op = 1; op < 9; op++) {
                NextRow();
                for (uint32_t v = 1; v <= 3; v++)
                    FillPlaneRow(v, [v](uint32_t u) { return static_cast<uint8_t>(u % 3 ? u * 37 + v : 0); });
                GFX.FixedColour = 0x39E7;
                GFX.ClipToBlack = static_cast<uint8_t>(clip);
                for (uint32_t i = 0; i < 3 * 512; i++) {
                    GFX.SubScreen[i] = static_cast<uint16_t>(i * 0x2F59u + 0x1357);
                    GFX.SubDepthBuffer[i] = i % 5 < 2 ? 0x21 : 0x01;
                    GFX.DepthBuffer[i] = i % 7 == 0 ? 50 : 0;
                }
                std::vector<uint8_t> depth0(GFX.DepthBuffer, GFX.DepthBuffer + 3 * 512 + 8);
                Lines(0, 2);
                (kind ? HiresMode7BG2Drawers : HiresMode7BG1Drawers)[op](3, 250, 32);
                std::vector<uint16_t> drawn(GFX.Screen, GFX.Screen + 3 * 512 + 8);
                std::vector<uint8_t> drawnDepth(GFX.DepthBuffer, GFX.DepthBuffer + 3 * 512 + 8);

                std::fill(GFX.Screen, GFX.Screen + 3 * 512 + 8, 0);
                std::copy(depth0.begin(), depth0.end(), GFX.DepthBuffer);
                for (uint32_t line = 0; line <= 2; line++) {
                    for (uint32_t x = 3; x < 250; x++) {
                        uint8_t p = x % 3 ? static_cast<uint8_t>(x * 37 + line + 1) : 0;
                        uint8_t n = kind ? p & 0x7F : p;
                        uint8_t z = kind ? (p & 0x80 ? 43 : 35) : 39;
                        HiresPixelWriters[op](x, n, line * 512, 0, n, z, z);
                    }
                }
                for (uint32_t i = 0; i < drawn.size(); i++) {
                    ASSERT_EQ(drawn[i], GFX.Screen[i])
                        << "kind " << kind << " op " << op << " clip " << clip << " element " << i;
                    ASSERT_EQ(drawnDepth[i], GFX.DepthBuffer[i]) << "op " << op << " element " << i;
                }
            }
        }
    }
}

TEST_F(Mode7Test, TablesHoldDistinctDrawers)
{
    std::set<CrvMode7Drawer> seen;
    for (const CrvMode7Drawer *table : kTables)
        for (uint32_t op = 0; op < 9; op++) {
            ASSERT_NE(table[op], nullptr);
            seen.insert(table[op]);
        }
    EXPECT_EQ(seen.size(), 108u);
}

// A clip list can leave a layer no columns at all: an empty span, wherever
// it lies and however the blocks and flips fall, writes nothing in any table.
TEST_F(Mode7Test, EmptySpanWritesNothing)
{
    FillPlaneRow(1, RowValue);
    FillPlaneRow(2, [](uint32_t u) { return static_cast<uint8_t>(0x80 | (u % 127 + 1)); });
    PPU.Mosaic = 4;
    PPU.BGMosaic[0] = PPU.BGMosaic[1] = 1;
    std::fill(GFX.SubScreen, GFX.SubScreen + 3 * 512, 0x1234);
    std::fill(GFX.SubDepthBuffer, GFX.SubDepthBuffer + 3 * 512, 0x20);
    Lines(0, 1);
    for (uint8_t hflip : {0, 1})
        for (int t = 0; t < 12; t++)
            for (uint32_t op = 0; op < 9; op++)
                for (uint32_t at : {0u, 7u, 130u, 255u, 256u}) {
                    PPU.Mode7HFlip = hflip;
                    kTables[t][op](at, at, 32);
                    for (uint32_t i = 0; i < 3 * 512; i++) {
                        ASSERT_EQ(GFX.Screen[i], 0) << "table " << t << " op " << op << " at " << at << " flip "
                                                    << int(hflip) << " element " << i;
                        ASSERT_EQ(GFX.DepthBuffer[i], 0) << "table " << t << " op " << op << " at " << at;
                    }
                }
}

// Outside the hires layout the slot-0 drawers never read the sub screen: with
// its buffers gone they still draw.
TEST_F(Mode7Test, PlainDrawersIgnoreTheSubScreen)
{
    FillPlaneRow(1, RowValue);
    FillPlaneRow(2, RowValue);
    PPU.Mosaic = 2;
    PPU.BGMosaic[0] = PPU.BGMosaic[1] = 1;
    uint16_t *sub = GFX.SubScreen;
    uint8_t *subDepth = GFX.SubDepthBuffer;
    GFX.SubScreen = nullptr;
    GFX.SubDepthBuffer = nullptr;
    Lines(0, 1);
    for (int t = 4; t < 12; t++) {
        std::memset(GFX.DepthBuffer, 0, 2 * 512);
        kTables[t][MathNone](0, 256, 32);
        EXPECT_EQ(Depth(1, 1), t == 6 || t == 7 || t == 10 || t == 11 ? 35 : 39) << t;
    }
    GFX.SubScreen = sub;
    GFX.SubDepthBuffer = subDepth;
}

}  // namespace
