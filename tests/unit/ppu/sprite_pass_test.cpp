// What the sprite pass hands to the tile drawers: tile words, columns, time
// over, clipping by the sprite spans and the choice of math drawers.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "bridge/core_settings.h"
#include "harness.h"
#include "memory/memmap.h"
#include "ppu/compose_internal.h"
#include "ppu/composition.h"
#include "ppu/graphics_state.h"
#include "ppu/ppu_state.h"
#include "ppu/tile_cache.h"
#include "recording_drawers.h"

namespace {

// One clip span for the sprite pass. Left is included and right is not: {10, 20} draws columns 10
// to 19. In these tests, mode 2 sets ClipToBlack and mode 1 blocks math.
struct SpanSpec {
    uint16_t left, right;
    uint8_t mode;
};

// Fixture for the sprite pass. Sprites are parked below the screen, and clips_[4], the slot these
// tests fill, holds a single span over the whole line. The recording drawers are installed, so
// each tile call lands in RecordedCalls.
class SpritePassTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (SpriteState &o : PPU.OBJ)
            o = {0, 240, 0, 0, 0, 0, 0, 0};
        PPU.OBJSizeSelect = 0;
        PPU.FirstSprite = 0;
        PPU.OAMPriorityRotation = 0;
        IPPU.InterlaceSprites = 0;
        IPPU.DoubleWidth = 0;
        GFX.LineStride = 512;
        TileFetch.LayerMath = 0;
        SetSpans({{0, 256, 3}});
        GFX.ActiveClips = clips_;
        InstallRecordingDrawers();
    }

    // Replaces the spans in clips_[4] with the given list, in order. The other five slots stay
    // zeroed.
    void SetSpans(std::initializer_list<SpanSpec> spans)
    {
        ClipSpans &c = clips_[4];
        c = {};
        for (const SpanSpec &s : spans) {
            c.Left[c.SpanCount] = s.left;
            c.Right[c.SpanCount] = s.right;
            c.DrawMode[c.SpanCount] = s.mode;
            c.SpanCount++;
        }
    }

    // Builds the lists for every line, then draws only line y. In the expected depths, the sixth
    // sprite field p adds 4 * (p + 1) to depth_base: p = 2 gives 32 + 12.
    static void DrawLine(uint32_t y, uint8_t depth_base = 32)
    {
        CrvBuildSpriteLines();
        GFX.FirstLine = GFX.LastLine = y;
        CrvDrawSpriteColumns(depth_base);
    }

    ClipSpans clips_[6] = {};
    corvid::test::Host host_;
};

// The line has 35 tiles, so one column must go, and 34 calls remain. Sprite 0 loses its last
// column. Once sprite 0 is a single column wide, it loses its only column and is not drawn. Sprite
// 17 is widened to keep the count at 35.
TEST_F(SpritePassTest, TimeOverCostsTheFirstSpriteItsLastColumn)
{
    for (int i = 0; i < 17; i++)
        PPU.OBJ[i] = {static_cast<int16_t>(i * 8), 50, 0, 0, 0, 0, 0, 0x02};  // 16 wide
    PPU.OBJ[17] = {200, 50, 0, 0, 0, 0, 0, 0};
    DrawLine(50);
    ASSERT_EQ(RecordedCalls.size(), 34u);
    EXPECT_EQ(RecordedCalls[0].Offset, 50u * 512);      // sprite 0, column 0 only
    EXPECT_EQ(RecordedCalls[1].Offset, 50u * 512 + 8);  // sprite 1, column 0
    EXPECT_EQ(RecordedCalls[2].Offset, 50u * 512 + 16);
    EXPECT_EQ(RecordedCalls[33].Offset, 50u * 512 + 200);

    // A single-column first sprite is not drawn at all.
    PPU.OBJ[0].Size = 0;
    PPU.OBJ[17].Size = 0x02;
    RecordedCalls.clear();
    DrawLine(50);
    ASSERT_EQ(RecordedCalls.size(), 34u);
    EXPECT_EQ(RecordedCalls[0].Offset, 50u * 512 + 8);
}

// The sprite at -256 takes a tile from the budget (34 - 1 = 33), but no call is made for it.
TEST_F(SpritePassTest, SpriteAtMinus256IsCountedButNotDrawn)
{
    PPU.OBJ[0] = {-256, 20, 0, 0, 0, 0, 0, 0};
    DrawLine(20);
    EXPECT_TRUE(RecordedCalls.empty());
    EXPECT_EQ(GFX.SpriteLines[20].TileBudget, 33);
}

TEST_F(SpritePassTest, TileWordsWrapInsideTheNameGrid)
{
    // 16 x 16 at name 0x10F: its second column wraps to column 0 of the row.
    PPU.OBJ[3] = {40, 100, 0, 0, 0x10F, 2, 5, 0x02};
    DrawLine(109);  // row 9: the second tile row
    ASSERT_EQ(RecordedCalls.size(), 2u);
    EXPECT_EQ(RecordedCalls[0].Kind, 'T');
    EXPECT_EQ(RecordedCalls[0].Word, (5u << 10) | 0x110 | 15);
    EXPECT_EQ(RecordedCalls[1].Word, (5u << 10) | 0x110 | 0);
    EXPECT_EQ(RecordedCalls[0].Row, 8u);
    EXPECT_EQ(RecordedCalls[0].Offset, 109u * 512 + 40);
    EXPECT_EQ(RecordedCalls[1].Offset, 109u * 512 + 48);
    EXPECT_EQ(RecordedCalls[0].Depth, 32 + 4 + 8);
    EXPECT_EQ(RecordedCalls[0].Lines, 1u);

    // Horizontal flip sets 0x4000 in the word and swaps the columns, so the column at 40 draws
    // name 0x110.
    PPU.OBJ[3].HFlip = 1;
    RecordedCalls.clear();
    DrawLine(109);
    ASSERT_EQ(RecordedCalls.size(), 2u);
    EXPECT_EQ(RecordedCalls[0].Word, 0x4000u | (5u << 10) | 0x110 | 0);
    EXPECT_EQ(RecordedCalls[1].Word, 0x4000u | (5u << 10) | 0x110 | 15);
}

TEST_F(SpritePassTest, VerticalFlipIsInTheRow)
{
    PPU.OBJ[0] = {0, 10, 0, 1, 0x020, 0, 0, 0};  // 8 x 8
    DrawLine(11);                                // row 1 flipped: row 6
    ASSERT_EQ(RecordedCalls.size(), 1u);
    EXPECT_EQ(RecordedCalls[0].Row, 48u);
    EXPECT_EQ(RecordedCalls[0].Word & 0x8000, 0u);
}

// The 8-wide sprite at 4 meets the span 10 to 20 only at columns 10 and 11, which gives start 6
// and width 2. The 16-wide sprite at 16 is cut to 16 to 19 in the first span. Its second column is
// cut to 30 to 31 in the mode-2 span, which clips to black.
TEST_F(SpritePassTest, ColumnsAreCutAtSpanEdges)
{
    SetSpans({{10, 20, 3}, {30, 256, 2}});
    PPU.OBJ[0] = {4, 0, 0, 0, 0, 0, 0, 0};
    PPU.OBJ[1] = {16, 0, 0, 0, 0, 0, 0, 0x02};
    DrawLine(0);
    ASSERT_EQ(RecordedCalls.size(), 3u);
    const DrawerCall &a = RecordedCalls[0], &b = RecordedCalls[1], &c = RecordedCalls[2];
    EXPECT_EQ(a.Kind, 'C');
    EXPECT_EQ(a.Offset, 4u);
    EXPECT_EQ(a.Start, 6u);
    EXPECT_EQ(a.Width, 2u);
    EXPECT_EQ(b.Offset, 16u);
    EXPECT_EQ(b.Start, 0u);
    EXPECT_EQ(b.Width, 4u);
    EXPECT_EQ(b.ClipToBlack, 0);
    EXPECT_EQ(c.Offset, 24u);
    EXPECT_EQ(c.Start, 6u);
    EXPECT_EQ(c.Width, 2u);
    EXPECT_EQ(c.ClipToBlack, 1);
}

// The sprite at 250 runs past the span end at 256, so its first column is cut to width 6 and its
// second column is not drawn. For the sprite at -12, only the second column (-4 to 3) appears,
// from start 4.
TEST_F(SpritePassTest, EdgesOfTheLine)
{
    PPU.OBJ[0] = {250, 0, 0, 0, 0, 0, 0, 0x02};  // its second column would start at 258
    PPU.OBJ[1] = {-12, 0, 0, 0, 0, 0, 0, 0x02};  // first column wholly off the line
    DrawLine(0);
    ASSERT_EQ(RecordedCalls.size(), 2u);
    EXPECT_EQ(RecordedCalls[0].Kind, 'C');  // 250-257 runs past the span end
    EXPECT_EQ(RecordedCalls[0].Offset, 250u);
    EXPECT_EQ(RecordedCalls[0].Width, 6u);
    EXPECT_EQ(RecordedCalls[1].Kind, 'C');
    EXPECT_EQ(static_cast<int32_t>(RecordedCalls[1].Offset), -4);
    EXPECT_EQ(RecordedCalls[1].Start, 4u);
    EXPECT_EQ(RecordedCalls[1].Width, 4u);
    EXPECT_EQ(RecordedCalls[1].Word & 15, 1u);  // the second column of the sprite
}

// Math is chosen only when LayerMath is on, the palette is 4 to 7 and the span allows it. Sprite 0
// (palette 4, mode-3 span) qualifies. Palette 3 does not, and palette 7 at 200 falls in the mode-1
// span.
TEST_F(SpritePassTest, MathNeedsLayerMathPalettes4To7AndTheSpan)
{
    SetSpans({{0, 128, 3}, {128, 256, 1}});
    PPU.OBJ[0] = {0, 0, 0, 0, 0, 0, 4, 0};
    PPU.OBJ[1] = {8, 0, 0, 0, 0, 0, 3, 0};
    PPU.OBJ[2] = {200, 0, 0, 0, 0, 0, 7, 0};
    TileFetch.LayerMath = 1;
    DrawLine(0);
    ASSERT_EQ(RecordedCalls.size(), 3u);
    EXPECT_TRUE(RecordedCalls[0].Math);
    EXPECT_FALSE(RecordedCalls[1].Math);
    EXPECT_FALSE(RecordedCalls[2].Math);  // the span forbids math

    TileFetch.LayerMath = 0;
    RecordedCalls.clear();
    DrawLine(0);
    EXPECT_FALSE(RecordedCalls[0].Math);
}

// At double width, column x lands at 2x: 20 gives 40, and the second column, 8 further on, gives
// 56.
TEST_F(SpritePassTest, DoubleWidthDoublesPositions)
{
    IPPU.DoubleWidth = 1;
    GFX.LineStride = 512;
    PPU.OBJ[0] = {20, 5, 0, 0, 0, 0, 0, 0x02};
    DrawLine(5);
    ASSERT_EQ(RecordedCalls.size(), 2u);
    EXPECT_EQ(RecordedCalls[0].Offset, 5u * 512 + 40);
    EXPECT_EQ(RecordedCalls[1].Offset, 5u * 512 + 56);
}

// Starting from sprite 5, sprite 9 is reached before sprite 2, so it is drawn first. Each call's
// depth follows its own sprite's sixth field.
TEST_F(SpritePassTest, ListOrderIsDrawingOrder)
{
    PPU.OBJ[9] = {0, 0, 0, 0, 1, 3, 0, 0};
    PPU.OBJ[2] = {4, 0, 0, 0, 2, 0, 0, 0};
    PPU.FirstSprite = 5;
    DrawLine(0);
    ASSERT_EQ(RecordedCalls.size(), 2u);
    EXPECT_EQ(RecordedCalls[0].Word & 0x1FF, 1u);  // sprite 9 comes first from 5 on
    EXPECT_EQ(RecordedCalls[0].Depth, 32 + 16);
    EXPECT_EQ(RecordedCalls[1].Word & 0x1FF, 2u);
    EXPECT_EQ(RecordedCalls[1].Depth, 32 + 4);
}

}  // namespace
