// What the background layer passes hand to the tile drawers: map entries,
// tile words, positions, rows, runs of lines, mosaic blocks and offset per
// tile, checked against drawers that record their calls.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "harness.h"
#include "memory/memmap.h"
#include "ppu/compose_internal.h"
#include "ppu/graphics_state.h"
#include "ppu/ppu_state.h"
#include "ppu/tile_cache.h"
#include "recording_drawers.h"

namespace {

struct SpanSpec {
    uint16_t left, right;
    uint8_t mode;
};

class BGLayersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(Memory.VideoRAM, 0, sizeof Memory.VideoRAM);
        for (BGLayerState &bg : PPU.BG)
            bg = {};
        PPU.Mosaic = 1;
        PPU.MosaicStart = 0;
        IPPU.DoubleWidth = 0;
        IPPU.Interlace = 0;
        Memory.RegisterFile[0x213F] = 0;
        GFX.LineStride = 512;
        GFX.LinesPerTile = 8;
        GFX.FirstLine = GFX.LastLine = 0;
        TileFetch.TileWidth = TileFetch.TileHeight = 8;
        TileFetch.OffsetTileWidth = TileFetch.OffsetTileHeight = 8;
        TileFetch.LayerMath = 0;
        for (int y = 0; y < 240; y++)
            for (int n = 0; n < 4; n++)
                LineScroll[y].BG[n] = {1, 0};  // vertical offset 0, stored plus one
        SetSpans({{0, 256, 3}});
        GFX.ActiveClips = clips_;
        InstallRecordingDrawers();
    }

    void SetSpans(std::initializer_list<SpanSpec> spans)
    {
        for (ClipSpans &c : clips_) {
            c = {};
            for (const SpanSpec &s : spans) {
                c.Left[c.SpanCount] = s.left;
                c.Right[c.SpanCount] = s.right;
                c.DrawMode[c.SpanCount] = s.mode;
                c.SpanCount++;
            }
        }
    }

    static void Put(uint32_t address, uint16_t word)
    {
        Memory.VideoRAM[address] = word & 0xFF;
        Memory.VideoRAM[address + 1] = word >> 8;
    }

    // A map at byte address `base` whose entry (row, column) holds
    // tag | (row * 32 + column) (bits 0-9, so tag should use bits 10-15).
    static void FillMap(uint32_t base, uint16_t tag)
    {
        for (uint32_t r = 0; r < 32; r++)
            for (uint32_t c = 0; c < 32; c++)
                Put(base + r * 64 + c * 2, static_cast<uint16_t>(tag | ((r * 32 + c) & 0x3FF)));
    }

    static void Scroll(uint32_t layer, uint32_t first, uint32_t last, uint16_t v_stored, uint16_t h)
    {
        for (uint32_t y = first; y <= last; y++)
            LineScroll[y].BG[layer] = {v_stored, h};
    }

    ClipSpans clips_[6];
    corvid::test::Host host_;
};

TEST_F(BGLayersTest, AlignedLineGivesWholeTilesOnly)
{
    FillMap(0, 0);
    CrvDrawBG(0, 40, 30);
    ASSERT_EQ(RecordedCalls.size(), 32u);
    for (uint32_t k = 0; k < 32; k++) {
        const DrawerCall &c = RecordedCalls[k];
        EXPECT_EQ(c.Kind, 'T');
        EXPECT_EQ(c.Word, k);
        EXPECT_EQ(c.Offset, 8 * k);
        EXPECT_EQ(c.Row, 8u);  // vertical offset 0 shows tile row 1 on line 0
        EXPECT_EQ(c.Lines, 1u);
        EXPECT_EQ(c.Depth, 30);
    }
}

TEST_F(BGLayersTest, FineScrollClipsTheEdgeTiles)
{
    PPU.BG[0].SCSize = 1;  // 64 x 32: the right map follows the left one
    FillMap(0, 0);
    FillMap(2048, 0x0400);
    Scroll(0, 0, 0, 1, 3);
    CrvDrawBG(0, 40, 30);
    ASSERT_EQ(RecordedCalls.size(), 33u);
    const DrawerCall &first = RecordedCalls.front(), &last = RecordedCalls.back();
    EXPECT_EQ(first.Kind, 'C');
    EXPECT_EQ(first.Word, 0u);
    EXPECT_EQ(static_cast<int32_t>(first.Offset), -3);  // column 0 of the tile lies left of the line
    EXPECT_EQ(first.Start, 3u);
    EXPECT_EQ(first.Width, 5u);
    for (uint32_t k = 1; k <= 31; k++) {
        EXPECT_EQ(RecordedCalls[k].Kind, 'T');
        EXPECT_EQ(RecordedCalls[k].Word, k);
        EXPECT_EQ(RecordedCalls[k].Offset, 8 * k - 3);
    }
    EXPECT_EQ(last.Kind, 'C');
    EXPECT_EQ(last.Word, 0x0400u);  // first entry of the right map
    EXPECT_EQ(last.Offset, 253u);
    EXPECT_EQ(last.Start, 0u);
    EXPECT_EQ(last.Width, 3u);
}

struct MapCase {
    const char *name;
    uint16_t sc_base, sc_size, v_stored, h;
    std::vector<uint32_t> first_words;
};

class BGMapTest : public BGLayersTest, public ::testing::WithParamInterface<MapCase> {};

TEST_P(BGMapTest, EntriesComeFromTheRightMaps)
{
    const MapCase &c = GetParam();
    PPU.BG[0].SCBase = c.sc_base;
    PPU.BG[0].SCSize = c.sc_size;
    // Tag each 2 KB map of VRAM by its number in bits 10-15.
    for (uint32_t m = 0; m < 32; m++)
        FillMap(m * 2048, static_cast<uint16_t>(m << 10));
    Scroll(0, 0, 0, c.v_stored, c.h);
    CrvDrawBG(0, 40, 30);
    ASSERT_GE(RecordedCalls.size(), c.first_words.size());
    for (size_t k = 0; k < c.first_words.size(); k++)
        EXPECT_EQ(RecordedCalls[k].Word, c.first_words[k]) << "call " << k;
}

// Words: map number << 10 | row * 32 + column.
INSTANTIATE_TEST_SUITE_P(Cases, BGMapTest,
                         ::testing::Values(MapCase{"WrapAt504WideMap", 0, 1, 1, 504, {(1u << 10) | 31, 0, 1}},
                                           MapCase{"WrapAt504SingleMap", 0, 0, 1, 504, {31, 0, 1}},
                                           // SCBase x 2 = 63488 with SCSize 3: SC1 at 0, SC2 at 2048, SC3 at 4096.
                                           MapCase{"NearEndSC0", 31744, 3, 1, 0, {31u << 10}},
                                           MapCase{"NearEndSC1", 31744, 3, 1, 256, {0}},
                                           MapCase{"NearEndSC2", 31744, 3, 257, 0, {1u << 10}},
                                           MapCase{"NearEndSC3", 31744, 3, 257, 256, {2u << 10}},
                                           // 32 x 64: the map below follows in VRAM; row 33 is row 1 of it.
                                           MapCase{"TallMapLowerHalf", 0, 2, 265, 0, {(1u << 10) | 32}}),
                         [](const ::testing::TestParamInfo<MapCase> &info) { return std::string(info.param.name); });

TEST_F(BGLayersTest, BigTileWithBothFlipsPicksItsQuarters)
{
    TileFetch.TileWidth = TileFetch.TileHeight = 16;
    Put(0, 0xC000 | 0x040);
    Put(2, 0x2000 | 0x080);
    CrvDrawBG(0, 40, 30);
    ASSERT_GE(RecordedCalls.size(), 4u);
    EXPECT_EQ(RecordedCalls[0].Word, 0xC000u | 0x051);  // upper half, even column: name + 16 + 1
    EXPECT_EQ(RecordedCalls[1].Word, 0xC000u | 0x050);
    EXPECT_EQ(RecordedCalls[2].Word, 0x2000u | 0x080);  // next map entry after a whole 16-pixel tile
    EXPECT_EQ(RecordedCalls[3].Word, 0x2000u | 0x081);
    EXPECT_EQ(RecordedCalls[2].Depth, 40);  // priority bit
    EXPECT_EQ(RecordedCalls[0].Depth, 30);

    RecordedCalls.clear();
    Scroll(0, 0, 0, 9, 0);  // the lower half of the tile row
    CrvDrawBG(0, 40, 30);
    EXPECT_EQ(RecordedCalls[0].Word, 0xC000u | 0x041);
    EXPECT_EQ(RecordedCalls[0].Row, 8u);
    EXPECT_EQ(RecordedCalls[2].Word, 0x2000u | 0x090);
}

TEST_F(BGLayersTest, LinesShareACallWithinATileRowAndOneScroll)
{
    GFX.LastLine = 9;
    FillMap(0, 0);
    CrvDrawBG(0, 40, 30);
    ASSERT_EQ(RecordedCalls.size(), 64u);
    EXPECT_EQ(RecordedCalls[0].Lines, 7u);  // lines 0-6 show rows 1-7
    EXPECT_EQ(RecordedCalls[0].Row, 8u);
    EXPECT_EQ(RecordedCalls[32].Lines, 3u);  // lines 7-9, up to LastLine
    EXPECT_EQ(RecordedCalls[32].Row, 0u);
    EXPECT_EQ(RecordedCalls[32].Offset, 7u * 512);
    EXPECT_EQ(RecordedCalls[32].Word, 32u);

    RecordedCalls.clear();
    Scroll(0, 1, 9, 1, 8);  // line 1 scrolls differently
    CrvDrawBG(0, 40, 30);
    EXPECT_EQ(RecordedCalls[0].Lines, 1u);
    EXPECT_EQ(RecordedCalls[32].Lines, 6u);
    EXPECT_EQ(RecordedCalls[32].Offset, 512u);
    EXPECT_EQ(RecordedCalls[32].Word, 1u);
}

TEST_F(BGLayersTest, HiresInterlaceUsesTheFieldsVirtualLine)
{
    IPPU.Interlace = 1;
    IPPU.DoubleWidth = 1;
    Memory.RegisterFile[0x213F] = 0x80;  // odd field
    GFX.LineStride = 1024;
    GFX.LinesPerTile = 4;
    GFX.FirstLine = 10;
    GFX.LastLine = 13;
    FillMap(0, 0);
    CrvDrawBG(0, 40, 30);
    ASSERT_EQ(RecordedCalls.size(), 64u);
    // Line 10 is virtual line 21, with V + 1: 21 + 2 = 23, row 2, pair 3.
    EXPECT_EQ(RecordedCalls[0].Word, 2u * 32);
    EXPECT_EQ(RecordedCalls[0].Row, 24u);
    EXPECT_EQ(RecordedCalls[0].FieldRow, 8);
    EXPECT_EQ(RecordedCalls[0].Lines, 1u);
    EXPECT_EQ(RecordedCalls[0].Offset, 10u * 1024);
    EXPECT_EQ(RecordedCalls[1].Offset, 10u * 1024 + 16);
    // Line 11: virtual 23 + 2 = 25, row 3, pair 0, the rest of the pass.
    EXPECT_EQ(RecordedCalls[32].Word, 3u * 32);
    EXPECT_EQ(RecordedCalls[32].Row, 0u);
    EXPECT_EQ(RecordedCalls[32].FieldRow, 8);
    EXPECT_EQ(RecordedCalls[32].Lines, 3u);
}

TEST_F(BGLayersTest, SpanModesChooseDrawersAndClipping)
{
    TileFetch.LayerMath = 1;
    SetSpans({{0, 8, 3}, {8, 16, 2}, {16, 24, 1}});
    CrvDrawBG(0, 40, 30);
    ASSERT_EQ(RecordedCalls.size(), 3u);
    EXPECT_TRUE(RecordedCalls[0].Math);
    EXPECT_EQ(RecordedCalls[0].ClipToBlack, 0);
    EXPECT_TRUE(RecordedCalls[1].Math);
    EXPECT_EQ(RecordedCalls[1].ClipToBlack, 1);
    EXPECT_FALSE(RecordedCalls[2].Math);
    EXPECT_EQ(RecordedCalls[2].ClipToBlack, 0);

    RecordedCalls.clear();
    TileFetch.LayerMath = 0;
    CrvDrawBG(0, 40, 30);
    for (const DrawerCall &c : RecordedCalls)
        EXPECT_FALSE(c.Math);

    RecordedCalls.clear();
    SetSpans({});
    GFX.ClipToBlack = 7;
    GFX.DepthWrite = 99;
    CrvDrawBG(0, 40, 30);
    EXPECT_TRUE(RecordedCalls.empty());
    EXPECT_EQ(GFX.ClipToBlack, 7);
    EXPECT_EQ(GFX.DepthWrite, 99);
}

TEST_F(BGLayersTest, MosaicBlocksTakeTheSourceRowOfTheirTopLine)
{
    PPU.Mosaic = 4;
    GFX.FirstLine = 6;
    GFX.LastLine = 13;
    FillMap(0, 0);
    Scroll(0, 0, 5, 100, 0);  // lines above the pass: not used
    CrvDrawBGMosaic(0, 40, 30);
    ASSERT_EQ(RecordedCalls.size(), 3u * 64);
    const DrawerCall &a = RecordedCalls[0], &b = RecordedCalls[1], &c = RecordedCalls[2];
    EXPECT_EQ(a.Kind, 'M');
    EXPECT_EQ(a.Offset, 6u * 512);
    EXPECT_EQ(a.Lines, 2u);  // lines 6-7 of the block 4-7
    EXPECT_EQ(a.Row, 40u);   // source line 4 with V 1: tile row 5
    EXPECT_EQ(a.Start, 0u);
    EXPECT_EQ(a.Width, 4u);
    EXPECT_EQ(b.Offset, 6u * 512 + 4);
    EXPECT_EQ(b.Start, 4u);
    EXPECT_EQ(b.Word, 0u);
    EXPECT_EQ(c.Start, 0u);
    EXPECT_EQ(c.Word, 1u);  // the next map entry
    EXPECT_EQ(RecordedCalls[64].Offset, 8u * 512);
    EXPECT_EQ(RecordedCalls[64].Lines, 4u);
    EXPECT_EQ(RecordedCalls[64].Row, 8u);
    EXPECT_EQ(RecordedCalls[64].Word, 32u);
    EXPECT_EQ(RecordedCalls[128].Lines, 2u);  // lines 12-13
}

TEST_F(BGLayersTest, MosaicBlockAboveTheFirstLineStillDraws)
{
    // The mosaic register was written on line 5 and the pass starts at line
    // 4: the grid puts the block start 15 lines above the pass.
    PPU.Mosaic = 16;
    PPU.MosaicStart = 5;
    GFX.FirstLine = 4;
    GFX.LastLine = 8;
    SetSpans({{0, 16, 3}});
    CrvDrawBGMosaic(0, 40, 30);
    ASSERT_EQ(RecordedCalls.size(), 2u);
    EXPECT_EQ(RecordedCalls[0].Offset, 4u * 512);
    EXPECT_EQ(RecordedCalls[0].Lines, 1u);
    EXPECT_EQ(RecordedCalls[0].Width, 16u);
    EXPECT_EQ(RecordedCalls[1].Offset, 5u * 512);
    EXPECT_EQ(RecordedCalls[1].Lines, 4u);
}

class BGOffsetTest : public BGLayersTest {
protected:
    void SetUp() override
    {
        BGLayersTest::SetUp();
        FillMap(0, 0);              // BG1's map at 0
        PPU.BG[2].SCBase = 0x0400;  // BG3's map at byte 0x800
    }
    static void Offset(uint32_t row, uint32_t column, uint16_t word) { Put(0x800 + row * 64 + column * 2, word); }
};

TEST_F(BGOffsetTest, Mode4EntriesChangeOneScrollEach)
{
    Offset(0, 0, 0x8000 | 0x2000 | 16);  // vertical, BG1: used by the tile at x = 8
    Offset(0, 1, 0x2000 | 19);           // horizontal, BG1: keeps the line's fine bits
    Offset(0, 2, 0x8000 | 0x4000 | 40);  // vertical, BG2 only
    Offset(0, 31, 0x2000 | 0x100);       // what the first column would read: never used
    CrvDrawBGOffset(0, 40, 30, 0);
    ASSERT_GE(RecordedCalls.size(), 4u);
    for (const DrawerCall &c : RecordedCalls) {
        EXPECT_EQ(c.Kind, 'C');
        EXPECT_EQ(c.Lines, 1u);
    }
    EXPECT_EQ(RecordedCalls[0].Word, 0u);
    EXPECT_EQ(RecordedCalls[1].Word, 2u * 32 + 1);  // V 17: row 2
    EXPECT_EQ(RecordedCalls[1].Row, 8u);
    EXPECT_EQ(RecordedCalls[2].Word, 4u);  // H 16 at x = 16: column 4
    EXPECT_EQ(RecordedCalls[2].Offset, 16u);
    EXPECT_EQ(RecordedCalls[3].Word, 3u);
    EXPECT_EQ(RecordedCalls.size(), 32u);
}

TEST_F(BGOffsetTest, Mode2TakesVerticalEntriesFromTheRowBelow)
{
    Scroll(0, 0, 0, 1, 5);      // fine horizontal scroll 5
    Offset(0, 0, 0x2000 | 16);  // horizontal for the column at x = 3
    Offset(1, 0, 0x2000 | 24);  // its vertical entry: V 25
    Offset(0, 1, 99);           // not enabled for BG1
    Offset(1, 1, 0x4000 | 5);
    CrvDrawBGOffset(0, 40, 30, 8);
    ASSERT_GE(RecordedCalls.size(), 3u);
    const DrawerCall &edge = RecordedCalls[0], &a = RecordedCalls[1], &b = RecordedCalls[2];
    EXPECT_EQ(edge.Word, 0u);
    EXPECT_EQ(edge.Start, 5u);
    EXPECT_EQ(edge.Width, 3u);
    // x = 3: H = 16 | 5 = 21, HPos 24: column 3, a whole tile; V 25: row 3.
    EXPECT_EQ(a.Word, 3u * 32 + 3);
    EXPECT_EQ(a.Row, 8u);
    EXPECT_EQ(a.Start, 0u);
    EXPECT_EQ(a.Width, 8u);
    EXPECT_EQ(a.Offset, 3u);
    // x = 11: the line's own scroll, HPos 16: column 2.
    EXPECT_EQ(b.Word, 2u);
    EXPECT_EQ(b.Start, 0u);
    EXPECT_EQ(b.Offset, 11u);
}

TEST_F(BGOffsetTest, VerticalEntryAddressWrapsAtTheEndOfVideoMemory)
{
    // BG3's maps at 0xE800, 0xF000, 0xF800 and 0 (wrapped). Its horizontal
    // entries come from the right map's row 31, the vertical ones from row 0
    // of the lower-left map: the vertical entry of the right map lies past
    // 0xFFFF and wraps to the start of video memory.
    PPU.BG[0].SCBase = 0x1000;  // BG1's map at 0x2000
    FillMap(0x2000, 0);
    PPU.BG[2].SCBase = 0x7400;
    PPU.BG[2].SCSize = 3;
    Scroll(2, 0, 0, 249, 256);
    Put(0xF7C0, 0x2000);       // horizontal entry: H 0
    Put(0x0000, 0x2000 | 40);  // its vertical entry, wrapped: V 41
    CrvDrawBGOffset(0, 40, 30, 8);
    ASSERT_GE(RecordedCalls.size(), 2u);
    EXPECT_EQ(RecordedCalls[1].Word, 5u * 32 + 1);
    EXPECT_EQ(RecordedCalls[1].Row, 8u);
}

TEST_F(BGOffsetTest, OffsetMosaicAppliesOncePerBlock)
{
    PPU.Mosaic = 4;
    GFX.LastLine = 3;
    Offset(0, 0, 0x8000 | 0x2000 | 16);
    CrvDrawBGOffsetMosaic(0, 40, 30, 0);
    ASSERT_GE(RecordedCalls.size(), 3u);
    for (const DrawerCall &c : RecordedCalls) {
        EXPECT_EQ(c.Kind, 'M');
        EXPECT_EQ(c.Lines, 4u);
    }
    EXPECT_EQ(RecordedCalls[0].Word, 0u);           // x = 0: the first column
    EXPECT_EQ(RecordedCalls[1].Word, 0u);           // x = 4: still the first column
    EXPECT_EQ(RecordedCalls[2].Word, 2u * 32 + 1);  // x = 8: column 0 of BG3, V 17
    EXPECT_EQ(RecordedCalls[2].Offset, 8u);
}

}  // namespace
