// Hires layouts: which columns a tile, a clipped tile and a mosaic block
// write at the ends of a buffer row, flipped 16-pixel tiles, and the hires
// pixel writers' rules for partners, halving and clipping.
#include "reference_drawers.h"
#include "render/hires_writers.h"

namespace corvid::test {
namespace {

// Sentinel in every screen cell before a test, so Changed lists the cells a drawer or writer
// stored to.
constexpr uint16_t kUntouched = 0xDEAD;

class HiresDrawersTest : public RenderFixture {
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        TileFetch.TileBase = 0;
        // A 4-bit tile at address 32 whose row pixels are x + 1, values 1 to 8.
        WriteTile(32, 4, [](int x, int) { return static_cast<uint32_t>(x + 1); });
        // ScreenColours[i] = 0x1000 + i, so 0x1004 on screen means palette index 4.
        for (int i = 0; i < 256; i++)
            IPPU.ScreenColours[i] = static_cast<uint16_t>(0x1000 + i);
        for (int32_t i = -512; i < int32_t(kPixels); i++) {
            Screen(i) = kUntouched;
            // Sub(i) repeats only every 1024 columns; for example, Sub(-512) and Sub(512) both
            // hold 0x2200. A copied sub value therefore names its source column.
            Sub(i) = static_cast<uint16_t>(0x2000 + (i & 0x3FF));
        }
        std::fill(depth.begin(), depth.end(), 0);
        std::fill(subDepth.begin(), subDepth.end(), 0);
    }

    std::vector<int32_t> Changed(int32_t from, int32_t to)
    {
        std::vector<int32_t> cols;
        for (int32_t i = from; i < to; i++)
            if (Screen(i) != kUntouched)
                cols.push_back(i);
        return cols;
    }
    std::vector<int32_t> Range(int32_t from, int32_t to)
    {
        std::vector<int32_t> r;
        for (int32_t i = from; i < to; i++)
            r.push_back(i);
        return r;
    }
    // SetUp clears depth, so non-zero bytes are those a write depth reached.
    std::vector<int32_t> DepthsSet(int32_t from, int32_t to)
    {
        std::vector<int32_t> r;
        for (int32_t i = from; i < to; i++)
            if (Depth(i))
                r.push_back(i);
        return r;
    }
};

// Rows are 512 columns, so 512 starts row 1 and 1008 begins its last 16 columns. Eight pixels set
// depth on 16 columns. At the row start they also change the even column there and the one past
// the last pixel, 512 to 528. At the row end, 1008 is left unchanged and 1024, the next row's
// first column, is kept.
TEST_F(HiresDrawersTest, WholeTileAtTheEndsOfARow)
{
    for (int op = 0; op < 9; op++) {
        NextRow();
        CallMember(LayoutHires, op, {KindTile, 1, 512, 0, 0, 0, 1});
        EXPECT_EQ(Changed(0, 1536), Range(512, 529)) << op;
        EXPECT_EQ(DepthsSet(0, 1536), Range(512, 528));

        NextRow();
        CallMember(LayoutHires, op, {KindTile, 1, 512 + 496, 0, 0, 0, 1});
        EXPECT_EQ(Changed(0, 1536), Range(512 + 497, 1024)) << "next row's first column kept, op " << op;
        EXPECT_EQ(DepthsSet(0, 1536), Range(512 + 496, 1024));
    }
}

TEST_F(HiresDrawersTest, ClippedTileStartingLeftOfTheLine)
{
    // Column 0 three positions left of row 1: Offset at 506 of row 0; column 3
    // is the row's first pair and also writes its own even column.
    CallMember(LayoutHires, MathNone, {KindClipped, 1, 512 - 6, 3, 5, 0, 1});
    // Pixels 3 to 7 sit at 506 + 2c, i.e. 512 to 520, and each writes the odd column after it and
    // the next even one, hence 512 to 522.
    EXPECT_EQ(Changed(0, 1536), Range(512, 523));
    EXPECT_EQ(Screen(512), Sub(512));
    EXPECT_EQ(Screen(513), IPPU.ScreenColours[4]);
    EXPECT_EQ(DepthsSet(0, 1536), Range(512, 522));
}

TEST_F(HiresDrawersTest, MosaicBlockAtRowEnd)
{
    // Six pixels cover 1012 to 1023; as with a whole tile, 1012 and 1024 keep the sentinel, though
    // depth covers all 12 columns.
    CallMember(LayoutHires, MathAdd, {KindMosaic, 1, 512 + 500, 0, 6, 0, 1});
    EXPECT_EQ(Changed(0, 1536), Range(512 + 501, 1024));
    EXPECT_EQ(DepthsSet(0, 1536), Range(512 + 500, 1024));
}

TEST_F(HiresDrawersTest, NoneCopiesTheSubScreenOrBlack)
{
    // MathNone copies the sub screen into even columns even where that column's sub depth has
    // 0x20.
    SubDepth(520) = 0x20;
    CallMember(LayoutHires, MathNone, {KindTile, 1, 512, 0, 0, 0, 1});
    for (int32_t i = 512; i <= 528; i += 2)
        EXPECT_EQ(Screen(i), Sub(i)) << i;
    NextRow();
    GFX.ClipToBlack = 1;
    CallMember(LayoutHires, MathNone, {KindTile, 1, 512, 0, 0, 0, 1});
    for (int32_t i = 512; i <= 528; i++)
        EXPECT_EQ(Screen(i), 0) << i;
    EXPECT_EQ(Depth(527), GFX.DepthWrite);
}

TEST_F(HiresDrawersTest, FlippedWideTileShowsTheOtherParityMirrored)
{
    // Tile 1 and its partner 2: pixel (x, y) = x + 1 and x + 9.
    WriteTile(64, 4, [](int x, int) { return static_cast<uint32_t>(x + 9) & 15; });
    CrvSelectTileConverter(4, true, false, false);
    TileFetch.TileBase = 0;
    CallMember(LayoutHires, MathNone, {KindTile, 1, 0, 0, 0, 0, 1});
    // Main screen: odd columns 1, 3, 5, 7 of each half.
    const int odd[8] = {2, 4, 6, 8, 10, 12, 14, 0};
    for (int c = 0; c < 7; c++)
        EXPECT_EQ(Screen(2 * c + 1), IPPU.ScreenColours[odd[c]]) << c;
    NextRow();
    WriteTile(64, 4, [](int x, int) { return static_cast<uint32_t>(x + 9) & 15; });
    CrvSelectTileConverter(4, true, false, false);
    TileFetch.TileBase = 0;
    CallMember(LayoutHires, MathNone, {KindTile, 0x4001, 0, 0, 0, 0, 1});
    // Flipped: even columns 14, 12, ..., 0 of the 16-pixel tile.
    const int mirrored[8] = {15, 13, 11, 9, 7, 5, 3, 1};
    for (int c = 0; c < 8; c++)
        EXPECT_EQ(Screen(2 * c + 1), IPPU.ScreenColours[mirrored[c] & 15]) << c;
}

class HiresWritersTest : public HiresDrawersTest {
protected:
    uint32_t F = CrvPackColour(2, 3, 4);
    void SetUp() override
    {
        HiresDrawersTest::SetUp();
        GFX.FixedColour = F;
        GFX.ColourMap = GFX.UnclippedColourMap = IPPU.ScreenColours;
    }
};

// The pair sits at offset + 2c; Z1 and Z2 are the last two arguments. At 1022 only 1023 changes,
// though depth covers 1022 and 1023; c = 3 from 506 lands on 512. A zero pixel, or a depth byte
// equal to Z1 (10 at 520), writes nothing.
TEST_F(HiresWritersTest, RowPositions)
{
    for (int op = 1; op < 9; op++) {
        NextRow();
        HiresPixelWriters[op](0, 1, 512 + 510, 510, 5, 10, 3);
        EXPECT_EQ(Changed(0, 1536), (std::vector<int32_t>{512 + 511})) << op;
        EXPECT_EQ(DepthsSet(0, 1536), (std::vector<int32_t>{512 + 510, 512 + 511}));
        NextRow();
        HiresPixelWriters[op](0, 1, 512, 0, 5, 10, 3);
        EXPECT_EQ(Changed(0, 1536), Range(512, 515));
        NextRow();
        HiresPixelWriters[op](3, 1, 512 - 6, 506, 5, 10, 3);
        EXPECT_EQ(Changed(0, 1536), Range(512, 515));
        NextRow();
        HiresPixelWriters[op](3, 0, 512, 0, 5, 10, 3);
        Depth(520) = 10;
        HiresPixelWriters[op](4, 1, 512, 0, 5, 10, 3);
        EXPECT_EQ(Changed(0, 1536), (std::vector<int32_t>{})) << "pixel 0, or depth equal to Z1";
        EXPECT_EQ(DepthsSet(0, 1536), (std::vector<int32_t>{520}));
    }
}

// AddHalf reads bit 0x20 of the sub depth at the pair's own column. When set, both columns halve
// with the sub screen; when clear, they add F unhalved, even with the bit set at 602. AddFixedHalf
// halves with F either way.
TEST_F(HiresWritersTest, AddHalfPartnersFollowTheOwnLayerBit)
{
    uint32_t M = IPPU.ScreenColours[5];
    SubDepth(600) = 0x20;  // L set at pos; clear at pos + 2
    CrvWriteHiresPixelAddHalf(0, 1, 600, 600 % 512, 5, 10, 3);
    EXPECT_EQ(Screen(601), CrvColourHalf(M, Sub(600)));
    EXPECT_EQ(Screen(602), CrvColourHalf(Sub(602), M));

    NextRow();
    SubDepth(602) = 0x20;  // L clear at pos, set at pos + 2: still the fixed colour
    CrvWriteHiresPixelAddHalf(0, 1, 600, 600 % 512, 5, 10, 3);
    EXPECT_EQ(Screen(601), CrvColourAdd(M, F));
    EXPECT_EQ(Screen(602), CrvColourAdd(Sub(602), F));

    NextRow();
    SubDepth(600) = 0x20;  // the fixed-colour op ignores the layer bit
    CrvWriteHiresPixelAddFixedHalf(0, 1, 600, 600 % 512, 5, 10, 3);
    EXPECT_EQ(Screen(601), CrvColourHalf(M, F));
    EXPECT_EQ(Screen(602), CrvColourHalf(Sub(602), F));
}

TEST_F(HiresWritersTest, ClippedToBlack)
{
    for (auto w : {CrvWriteHiresPixelSub, CrvWriteHiresPixelSubHalf}) {
        NextRow();
        GFX.ClipToBlack = 1;
        GFX.ColourMap = BlackColourMap;
        SubDepth(600) = 0x20;
        w(0, 1, 512, 0, 5, 10, 3);
        EXPECT_EQ(Screen(512), 0);
        EXPECT_EQ(Screen(513), 0);
        EXPECT_EQ(Screen(514), 0);
        EXPECT_EQ(Depth(513), 3);
    }
    // Capped add while clipped: the even columns are the partner, capped.
    NextRow();
    PPU.Brightness = 6;  // brightest value 12
    CrvRebuildColourTables();
    GFX.ClipToBlack = 1;
    GFX.ColourMap = BlackColourMap;
    GFX.FixedColour = CrvPackColour(31, 5, 20);
    CrvWriteHiresPixelAddCapped(0, 1, 600, 600 % 512, 5, 10, 3);
    // 12, 5, 12 is the fixed colour 31, 5, 20 with each channel capped at 12.
    EXPECT_EQ(Screen(602), CrvPackColour(12, 5, 12));
}

// With Z1 = 1 the pair at 602 fails because its depth byte is already 1, so 603 keeps depth 0 and
// 603 and 604 keep the sentinel. Column 608, past the loop, is the last pair's trailing column.
TEST_F(HiresWritersTest, BackdropCallLandsOnlyOnDepthZero)
{
    Depth(602) = 1;
    for (int32_t q = 600; q < 608; q += 2)
        CrvWriteHiresPixelSub(0, 1, q, q % 512, 0, 1, 1);
    EXPECT_EQ(Changed(600, 610), (std::vector<int32_t>{601, 602, 605, 606, 607, 608}));
    // The pair at 602 was drawn already: its odd depth byte stays.
    for (int32_t i = 600; i < 608; i++)
        EXPECT_EQ(Depth(i), i == 603 ? 0 : 1) << i;
}

// Ops 1 to 8 run over random buffers, depths, F and clipping. The even offsets 506 to 1008 include
// tiles that begin three pixels left of row 1 and ones that end at its last column.
TEST_F(HiresWritersTest, EveryWriterMatchesItsDrawers)
{
    // Slot k of the hires drawers writes each pixel exactly as writer k.
    for (int op = 1; op < 9; op++) {
        for (int round = 0; round < 50; round++) {
            Randomise();
            GFX.ClipToBlack = rng() & 1;
            GFX.FixedColour = rng() & 0xFFFF;
            GFX.DepthTest = static_cast<uint8_t>(rng() % 40);
            GFX.DepthWrite = static_cast<uint8_t>(rng() % 40);
            uint32_t offset = 512 + 2 * (rng() % 249) - (rng() & 1 ? 6 : 0);
            std::vector<uint16_t> s = screen;
            std::vector<uint8_t> d = depth;
            CallMember(LayoutHires, op, {KindTile, 1, offset, 0, 0, 0, 1});
            std::vector<uint16_t> byDrawer = screen;
            std::vector<uint8_t> depthByDrawer = depth;
            screen = s;
            depth = d;
            // The same pixels, left to right, through the writer.
            const uint8_t *entry = TileFetch.Cache + ((32 >> 5) * 64);
            for (uint32_t c = 0; c < 8; c++) {
                uint8_t p = entry[c];
                HiresPixelWriters[op](c, p, offset, offset % 512, p, GFX.DepthTest, GFX.DepthWrite);
            }
            ASSERT_EQ(screen, byDrawer) << op;
            ASSERT_EQ(depth, depthByDrawer) << op;
        }
    }
}

}  // namespace
}  // namespace corvid::test
