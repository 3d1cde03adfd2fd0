// Tile drawers of every layout against the reference on random buffers, and
// the common behaviour of the family on the normal layout: blank tiles,
// flips, clipping, depth test, mosaic sampling, address wrap and the
// operations that must not read the sub screen.
#include "reference_drawers.h"

namespace corvid::test {
namespace {

class TileDrawersTest : public RenderFixture {
protected:
    static constexpr uint32_t kTileBase = 0x4000;

    void SetUp() override
    {
        RenderFixture::SetUp();
        // This is set after the base SetUp, which resets TileFetch and its base to 0.
        TileFetch.TileBase = kTileBase;
    }

    // A random 4-bit tile (about a quarter of its pixels transparent) at name.
    void RandomTile(uint32_t name)
    {
        WriteTile(kTileBase + name * 32, 4, [&](int, int) { return (rng() & 3) ? rng() & 15 : 0u; });
        // Invalidating the tile keeps a conversion cached in an earlier round for the same name
        // from hiding the new pixels.
        CrvInvalidateTileCaches(kTileBase + name * 32);
    }

    // x: the tile's first column on the line (random when negative).
    DrawCall RandomCall(PixelLayout layout, DrawerKind kind, uint32_t name, int32_t x_at = -1)
    {
        bool interlaced = ReferenceDrawer::Interlaced(layout);
        // Interlaced lines consume two tile rows each, so a tile spans four line pairs instead of
        // eight rows. The row plus lineCount is kept inside the tile.
        uint32_t pairs = interlaced ? 4 : 8;
        DrawCall c{};
        c.kind = kind;
        // The palette, bit 13 and both flips are random.
        c.tileWord = name | ((rng() & 7) << 10) | (rng() & 0x2000) | (rng() & 0xC000);
        uint32_t x = rng() % 249;  // tile column 0 on the 256-pixel line
        if (x_at >= 0)
            x = static_cast<uint32_t>(x_at);
        uint32_t line = rng() % 4;
        // The layouts other than normal write two target pixels per column, so the column is
        // doubled.
        c.offset = line * GFX.LineStride + (layout == LayoutNormal ? x : 2 * x);
        uint32_t row = rng() % pairs;
        c.rowOffset = 8 * row;
        c.lineCount = 1 + rng() % (pairs - row);
        c.startPixel = rng() % 8;
        c.width = 1 + rng() % (8 - c.startPixel);
        if (kind == KindMosaic) {
            uint32_t block = 1 + rng() % 8;
            // A mosaic block of 1 to 8 columns starts at most 256 - block; its line count is not
            // tied to the tile rows, since only one row is sampled.
            c.offset = line * GFX.LineStride + (layout == LayoutNormal ? 1 : 2) * (rng() % (257 - block));
            c.width = block;
            c.lineCount = 1 + rng() % 6;
        }
        return c;
    }

    // Calls f(layout, op, interlaced) for every member, with the layout's
    // line stride set.
    template <typename F>
    void ForEachLayoutAndOp(F f)
    {
        const PixelLayout layouts[] = {LayoutNormal, LayoutDoubleWidth, LayoutDoubleWidthInterlace, LayoutHires,
                                       LayoutHiresInterlace};
        for (PixelLayout layout : layouts) {
            bool interlaced = ReferenceDrawer::Interlaced(layout);
            // The interlaced layouts use a stride of 1024, and the rest use 512.
            GFX.LineStride = interlaced ? 1024 : 512;
            for (int op = 0; op < 9; op++) {
                f(layout, op, interlaced);
                // The loop stops at the first fatal failure, so one broken member does not flood
                // the log.
                if (testing::Test::HasFatalFailure())
                    return;
            }
        }
    }

    // Runs the member and the reference on copies of the same buffers.
    void MatchReference(PixelLayout layout, int op, const DrawCall &c)
    {
        // The reference writes copies of screen and depth, while the member writes the fixture's
        // buffers through GFX. Both start from the same contents and share the sub buffers, which
        // neither writes.
        std::vector<uint16_t> refScreen = screen;
        std::vector<uint8_t> refDepth = depth;
        ReferenceDrawer ref{layout,
                            op,
                            GFX.ClipToBlack != 0,
                            GFX.FixedColour,
                            GFX.DepthTest,
                            GFX.DepthWrite,
                            GFX.LineStride,
                            TileFetch.FieldRowOffset,
                            kTileBase,
                            refScreen.data() + 512,
                            refDepth.data() + 512,
                            sub.data() + 512,
                            subDepth.data() + 512};
        ref.Run(c);
        CallMember(layout, op, c);
        ASSERT_EQ(screen, refScreen);
        ASSERT_EQ(depth, refDepth);
    }
};

TEST_F(TileDrawersTest, EveryMemberMatchesTheReference)
{
    ForEachLayoutAndOp([&](PixelLayout layout, int op, bool interlaced) {
        for (DrawerKind kind : {KindTile, KindClipped, KindMosaic}) {
            for (int round = 0; round < 40; round++) {
                SCOPED_TRACE(testing::Message() << "layout " << int(layout) << " op " << op << " kind " << int(kind)
                                                << " round " << round);
                Randomise();
                uint32_t name = rng() % 1024;
                RandomTile(name);
                // The first rounds put the tile at the ends of the line,
                // where the hires pairs meet the row's edges.
                const int32_t edges[] = {0, 1, 240, 241, 248};
                DrawCall c = RandomCall(layout, kind, name, round < 5 ? edges[round] : -1);
                GFX.ClipToBlack = rng() & 1;
                GFX.FixedColour = rng() & 0xFFFF;
                GFX.DepthTest = static_cast<uint8_t>(1 + rng() % 40);
                GFX.DepthWrite = static_cast<uint8_t>(rng() % 40);
                // The field row offset is nonzero only for interlaced layouts.
                TileFetch.FieldRowOffset = static_cast<uint8_t>(interlaced ? 8 * (rng() & 1) : 0);

                ASSERT_NO_FATAL_FAILURE(MatchReference(layout, op, c));
                // The member must also leave UnclippedColourMap at the tile's palette chunk, and
                // ColourMap at BlackColourMap when clip-to-black is set.
                const uint16_t *map = IPPU.ScreenColours + ((c.tileWord >> 10) & 7) * 16;
                ASSERT_EQ(GFX.UnclippedColourMap, map);
                ASSERT_EQ(GFX.ColourMap, GFX.ClipToBlack ? BlackColourMap : map);
            }
        }
    });
}

// Whole tiles are drawn a row at a time, all eight depth tests taken at
// once: rows wholly opaque or transparent, depths wholly below or above the
// test (also 0 and tests of 128 and more), against the per-pixel reference.
TEST_F(TileDrawersTest, WholeTileRowsMatchTheReference)
{
    ForEachLayoutAndOp([&](PixelLayout layout, int op, bool interlaced) {
        for (int round = 0; round < 30; round++) {
            SCOPED_TRACE(testing::Message() << "layout " << int(layout) << " op " << op << " round " << round);
            Randomise();
            const uint32_t name = 1 + rng() % 1023;
            // Per row: opaque, transparent or mixed.
            uint32_t kinds[8];
            for (uint32_t &k : kinds)
                k = rng() % 3;
            WriteTile(kTileBase + name * 32, 4, [&](int, int y) {
                uint32_t k = kinds[y];
                return k == 0 ? 1 + rng() % 15 : k == 1 ? 0u : ((rng() & 1) ? rng() & 15 : 0u);
            });
            CrvInvalidateTileCaches(kTileBase + name * 32);
            // Test 0 leaves no depth byte below it, so nothing may draw. Tests of 130 and 255 lie
            // above 128, the same as one of the depth lows.
            const uint8_t tests[] = {0, 1, 5, 20, 39, 130, 255};
            GFX.DepthTest = tests[rng() % 7];
            GFX.DepthWrite = static_cast<uint8_t>(rng());
            // Zero appears twice so that low depths are drawn more often. A low equal to the test
            // makes most bytes fail it. About one byte in eight is raised by up to 2.
            const uint32_t lows[] = {0, 0, GFX.DepthTest, 128};
            const uint32_t low = lows[rng() % 4];
            for (auto &v : depth)
                v = static_cast<uint8_t>(low + ((rng() & 7) == 0 ? rng() % 3 : 0));
            GFX.ClipToBlack = rng() & 1;
            GFX.FixedColour = rng() & 0xFFFF;
            TileFetch.FieldRowOffset = static_cast<uint8_t>(interlaced ? 8 * (rng() & 1) : 0);
            const int32_t edges[] = {0, 1, 240, 241, 248};
            uint32_t x = round < 5 ? static_cast<uint32_t>(edges[round]) : rng() % 249;
            uint32_t pairs = interlaced ? 4 : 8;
            uint32_t row = rng() % pairs;
            DrawCall c{};
            c.kind = KindTile;
            // Both flips and bit 13 are random here.
            c.tileWord = name | static_cast<uint32_t>(((rng() & 7) << 10) | (rng() & 0xE000));
            c.offset = static_cast<uint32_t>(rng() % 4) * GFX.LineStride + (layout == LayoutNormal ? x : 2 * x);
            c.rowOffset = 8 * row;
            c.lineCount = 1 + static_cast<uint32_t>(rng() % (pairs - row));

            ASSERT_NO_FATAL_FAILURE(MatchReference(layout, op, c));
        }
    });
}

// The fixed-colour operations draw through a palette combined with the fixed
// colour once: a changed palette colour or fixed colour must show at once.
TEST_F(TileDrawersTest, FixedColourPaletteFollowsColourChanges)
{
    // Pixel (x, y) is 1 + x, so the tile's columns use colours 1 to 8 of chunk 3. The depth is 0
    // and the sub depth bit is clear, so every pixel combines with F.
    WriteTile(kTileBase + 32, 4, [](int x, int) { return static_cast<uint32_t>(1 + x); });
    std::fill(depth.begin(), depth.end(), 0);
    const uint32_t word = 1 | (3 << 10);
    auto check = [&](int op, const char *what) {
        for (DrawerKind kind : {KindTile, KindClipped, KindMosaic}) {
            // The fields are kind, tileWord, offset 16, startPixel 0, width 8, rowOffset 0 and
            // lineCount 1. The mosaic call samples column 0, so only its first pixel is checked.
            CallMember(LayoutNormal, op, {kind, word, 16, 0, 8, 0, 1});
            for (int k = 0; k < (kind == KindMosaic ? 1 : 8); k++) {
                uint32_t c = IPPU.ScreenColours[3 * 16 + 1 + k];
                ASSERT_EQ(Screen(16 + k), ReferenceMath(op, false, c, 0, 0, GFX.FixedColour & 0xFFFF))
                    << what << " op " << op << " kind " << int(kind) << " column " << k;
            }
            std::fill(depth.begin(), depth.end(), 0);
        }
    };
    for (int op : {MathAddFixedHalf, MathSubFixedHalf}) {
        check(op, "first");
        // ScreenColours[52] is colour 4 of chunk 3, which is column 3's colour; it must show in
        // the next check.
        IPPU.ScreenColours[3 * 16 + 4] ^= 0x7FFF;
        check(op, "colour changed");
        GFX.FixedColour ^= 0x5555;
        check(op, "fixed colour changed");
    }
    // Two-bit tiles use four colours of a chunk of sixteen.
    CrvSelectTileConverter(2, false, false, false);
    WriteTile(kTileBase + 16, 2, [](int x, int) { return static_cast<uint32_t>(x & 3); });
    for (int round = 0; round < 2; round++) {
        // Columns 0 and 4 hold pixel 0 and stay untouched. The expected colours are read through
        // the map that the call leaves in GFX.UnclippedColourMap.
        CallMember(LayoutNormal, MathAddFixedHalf, {KindTile, 1 | (5 << 10), 64, 0, 0, 0, 1});
        for (int k = 1; k < 8; k++) {
            if (k & 3) {
                uint32_t c = GFX.UnclippedColourMap[k & 3];
                ASSERT_EQ(Screen(64 + k), CrvColourHalf(c, GFX.FixedColour & 0xFFFF)) << round << " " << k;
            }
        }
        std::fill(depth.begin(), depth.end(), 0);
        // This changes colour 2 of that map, so the second round checks that the change shows.
        IPPU.ScreenColours[(GFX.UnclippedColourMap - IPPU.ScreenColours) + 2] ^= 0x1234;
    }
}

TEST_F(TileDrawersTest, BlankTileDrawsNothingAndKeepsTheColourMaps)
{
    const uint16_t *before = IPPU.ScreenColours + 5;
    GFX.ColourMap = GFX.UnclippedColourMap = before;
    GFX.ClipToBlack = 1;
    std::vector<uint16_t> s = screen;
    std::vector<uint8_t> d = depth;
    for (int op = 0; op < 9; op++) {
        // Name 3 is zero in video memory, and 0x4C03 adds palette 3 and the horizontal flip. The
        // hires clipped call and the double-width mosaic call use the same blank name.
        CallMember(LayoutNormal, op, {KindTile, 0x4C03, 0, 0, 0, 0, 8});
        CallMember(LayoutHires, op, {KindClipped, 0x0003, 0, 2, 3, 0, 8});
        CallMember(LayoutDoubleWidth, op, {KindMosaic, 0x0003, 0, 0, 4, 0, 4});
    }
    // The 4-bit cache entry for 0x4060 must be marked blank, and both colour maps must still point
    // at the values set before the calls.
    EXPECT_EQ(IPPU.TileCacheFlags[1][(kTileBase + 3 * 32) >> 5], TileBlank);
    EXPECT_EQ(GFX.ColourMap, before);
    EXPECT_EQ(GFX.UnclippedColourMap, before);
    EXPECT_EQ(screen, s);
    EXPECT_EQ(depth, d);
}

TEST_F(TileDrawersTest, FlipOrders)
{
    // Pixel (x, y) = 1 + x + y: never transparent.
    WriteTile(kTileBase + 32, 4, [](int x, int y) { return static_cast<uint32_t>(1 + x + y); });
    for (int i = 0; i < 256; i++)
        IPPU.ScreenColours[i] = static_cast<uint16_t>(i);
    struct Case {
        uint32_t flips;
        int x0, dx, y0, dy;
    };
    // rowOffset 16 draws rows 2 to 4 on three lines, or rows 5 to 3 under the vertical flip. The
    // colours are the identity, so each screen value is the pixel itself. For example, a
    // horizontal flip puts 1 + 7 + 2 = 10 in column 0.
    const Case cases[] = {{0x0000, 0, 1, 2, 1}, {0x4000, 7, -1, 2, 1}, {0x8000, 0, 1, 5, -1}, {0xC000, 7, -1, 5, -1}};
    for (const Case &c : cases) {
        std::fill(depth.begin(), depth.end(), 0);
        CallMember(LayoutNormal, MathNone, {KindTile, 1 | c.flips, 100, 0, 0, 16, 3});
        for (int l = 0; l < 3; l++)
            for (int k = 0; k < 8; k++)
                ASSERT_EQ(Screen(100 + 512 * l + k), 1 + (c.x0 + c.dx * k) + (c.y0 + c.dy * l))
                    << std::hex << c.flips << " line " << l << " column " << k;
    }
    // Flipped and unflipped uses share the entry in this layout: one conversion.
    EXPECT_EQ(TileFetch.FlipCacheFlags, TileFetch.CacheFlags);
}

TEST_F(TileDrawersTest, ClippedColumnsAndEmptyCalls)
{
    // Every pixel is 7 and the test is 5. drawn counts depth bytes equal to DepthWrite (10), which
    // no fill below uses.
    WriteTile(kTileBase + 32, 4, [](int, int) { return 7u; });
    GFX.DepthTest = 5;
    auto drawn = [&](int32_t from, int32_t count) {
        int n = 0;
        for (int32_t i = from; i < from + count; i++)
            n += Depth(i) == GFX.DepthWrite;
        return n;
    };
    std::fill(depth.begin(), depth.end(), 0);
    CallMember(LayoutNormal, MathAdd, {KindClipped, 1, 0, 6, 5, 0, 1});
    EXPECT_EQ(drawn(0, 16), 2) << "stops after column 7";
    EXPECT_EQ(Depth(6), GFX.DepthWrite);
    EXPECT_EQ(Depth(7), GFX.DepthWrite);
    std::fill(depth.begin(), depth.end(), 0);
    for (int op = 0; op < 9; op++) {
        // These calls are all empty: startPixel 8, lineCount 0 or 0xFFFFFFFF, and a mosaic width
        // of 0 or 0xFFFFFFFF.
        CallMember(LayoutNormal, op, {KindClipped, 1, 0, 8, 1, 0, 1});
        CallMember(LayoutNormal, op, {KindClipped, 1, 0, 0, 8, 0, 0});
        CallMember(LayoutNormal, op, {KindTile, 1, 0, 0, 0, 0, 0});
        CallMember(LayoutNormal, op, {KindTile, 1, 0, 0, 0, 0, 0xFFFFFFFF});
        CallMember(LayoutNormal, op, {KindMosaic, 1, 0, 0, 0, 0, 3});
        CallMember(LayoutNormal, op, {KindMosaic, 1, 0, 0, 0xFFFFFFFF, 0, 3});
        CallMember(LayoutNormal, op, {KindMosaic, 1, 0, 0, 2, 0, 0});
    }
    EXPECT_EQ(drawn(0, 16), 0);
    // A depth byte equal to DepthTest is not drawn over.
    std::fill(depth.begin(), depth.end(), 5);
    CallMember(LayoutNormal, MathNone, {KindTile, 1, 0, 0, 0, 0, 1});
    EXPECT_EQ(drawn(0, 8), 0);
    std::fill(depth.begin(), depth.end(), 4);
    CallMember(LayoutNormal, MathNone, {KindTile, 1, 0, 0, 0, 0, 1});
    EXPECT_EQ(drawn(0, 8), 8);
}

TEST_F(TileDrawersTest, MosaicSamplesOnePixelUnderFlips)
{
    WriteTile(kTileBase + 32, 4, [](int x, int y) { return static_cast<uint32_t>(1 + x + y) & 15; });
    for (int i = 0; i < 256; i++)
        IPPU.ScreenColours[i] = static_cast<uint16_t>(0x100 + i);
    // StartPixel 2 of row 1; flips sample column 5 and row 6.
    struct Case {
        uint32_t flips, x, y;
    };
    for (Case c : {Case{0, 2, 1}, Case{0x4000, 5, 1}, Case{0x8000, 2, 6}, Case{0xC000, 5, 6}}) {
        std::fill(depth.begin(), depth.end(), 0);
        // The call has offset 40, startPixel 2, width 3, rowOffset 8 (row 1) and lineCount 2. The
        // samples stay below 16, so the &15 in the tile does not matter here.
        CallMember(LayoutNormal, MathNone, {KindMosaic, 1 | c.flips, 40, 2, 3, 8, 2});
        for (int l = 0; l < 2; l++)
            for (int k = 0; k < 3; k++)
                ASSERT_EQ(Screen(40 + 512 * l + k), 0x100 + 1 + c.x + c.y);
        // Column 43 and the third line must stay untouched, so both the block width and the line
        // count are kept.
        EXPECT_EQ(Depth(43), 0);
        EXPECT_EQ(Depth(40 + 1024), 0);
    }
}

TEST_F(TileDrawersTest, TileAddressWrapsAndUpperNameOffset)
{
    TileFetch.TileBase = 0xE000;
    // 0xE000 + 0x7FE0 = 0x15FE0, which wraps to 0x5FE0.
    uint32_t wrapped = (0xE000 + 1023 * 32) & 0xFFFF;  // 0x5FE0
    WriteTile(wrapped, 4, [](int, int) { return 3u; });
    std::fill(depth.begin(), depth.end(), 0);
    CallMember(LayoutNormal, MathNone, {KindTile, 1023 | (2 << 10), 0, 0, 0, 0, 1});
    EXPECT_EQ(Screen(0), IPPU.ScreenColours[2 * 16 + 3]);
    EXPECT_EQ(IPPU.TileCacheFlags[1][wrapped >> 5], TileConverted);

    // Bit 8 adds the second name table although it is also a name bit.
    TileFetch.TileBase = 0x0000;
    TileFetch.UpperNameOffset = 0x2000;
    // Name 0x100 lies at 0x2000 + 0x100*32 = 0x4000. Palette 0 makes the expected colour
    // ScreenColours[9].
    WriteTile(0x2000 + 0x100 * 32, 4, [](int, int) { return 9u; });
    CallMember(LayoutNormal, MathNone, {KindTile, 0x100, 8, 0, 0, 0, 1});
    EXPECT_EQ(Screen(8), IPPU.ScreenColours[9]);
}

TEST_F(TileDrawersTest, OperationsWithoutSubSourceNeverReadTheSubScreen)
{
    // Null sub-screen buffers: a read would crash. MathNone and the fixed
    // colour operations outside hires; MathNone in hires reads only the sub
    // pixels it copies, never the sub depths.
    struct Case {
        PixelLayout layout;
        int op;
        bool subPixels;
    };
    const Case cases[] = {
        {LayoutNormal, MathNone, false},
        {LayoutNormal, MathAddFixedHalf, false},
        {LayoutNormal, MathSubFixedHalf, false},
        {LayoutDoubleWidth, MathNone, false},
        {LayoutDoubleWidth, MathSubFixedHalf, false},
        {LayoutDoubleWidthInterlace, MathNone, false},
        {LayoutHires, MathNone, true},
        {LayoutHires, MathAddFixedHalf, true},
        {LayoutHiresInterlace, MathNone, true},
    };
    // Only the odd columns are opaque, with pixel 5. The clipped call is flipped horizontally, and
    // the mosaic call samples column 1.
    WriteTile(kTileBase + 32, 4, [](int x, int) { return x & 1 ? 5u : 0u; });
    for (const Case &c : cases) {
        for (bool K : {false, true}) {
            std::fill(depth.begin(), depth.end(), 0);
            // The sub pixels are kept only for the hires cases; the sub depths are always null.
            GFX.SubScreen = c.subPixels ? sub.data() + 512 : nullptr;
            GFX.SubDepthBuffer = nullptr;
            GFX.ClipToBlack = K;
            CallMember(c.layout, c.op, {KindTile, 1, 512, 0, 0, 0, 2});
            CallMember(c.layout, c.op, {KindClipped, 0x4001, 512, 1, 5, 0, 1});
            CallMember(c.layout, c.op, {KindMosaic, 1, 512, 1, 4, 0, 2});
            // Tile column 1 on the second line sits at target 513 in normal layout and at 514 in
            // the doubled layouts.
            EXPECT_EQ(Depth(512 + (c.layout == LayoutNormal ? 1 : 2)), GFX.DepthWrite) << int(c.layout) << c.op;
        }
    }
}

}  // namespace
}  // namespace corvid::test
