// Sprite records to per-line lists: order, limits, overflow flags, rows with
// flips, wrapping and sprite interlace.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "bridge/core_settings.h"
#include "harness.h"
#include "memory/memmap.h"
#include "ppu/composition.h"
#include "ppu/graphics_state.h"
#include "ppu/ppu_state.h"

namespace {

// Fixture for the per-line sprite lists. Every sprite is parked at y 240, so only the sprites a
// test places reach a line. Size select, first sprite, rotation, sprite interlace and the field
// flag all start at zero.
class SpriteLinesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (SpriteState &o : PPU.OBJ)
            o = {0, 240, 0, 0, 0, 0, 0, 0};  // below the screen
        PPU.OBJSizeSelect = 0;
        PPU.FirstSprite = 0;
        PPU.OAMPriorityRotation = 0;
        PPU.OAMFlip = 0;
        PPU.OAMAddr = 0;
        IPPU.InterlaceSprites = 0;
        Memory.RegisterFile[0x213F] = 0;
    }

    // (sprite, row) pairs of a line, in list order.
    static std::vector<std::pair<int, int>> Entries(int y)
    {
        std::vector<std::pair<int, int>> v;
        const SpriteLine &l = GFX.SpriteLines[y];
        // The walk stops at the cap, or earlier at an entry whose Sprite is 128 or more, which
        // marks the end of a shorter list.
        for (int k = 0; k < CoreSettingsEntries() && l.Entries[k].Sprite < 128; k++)
            v.emplace_back(l.Entries[k].Sprite, l.Entries[k].Row);
        return v;
    }
    // The list cap is 128 entries when MaxSpriteTilesPerLine is 128, and 32 otherwise.
    static int CoreSettingsEntries() { return CoreSettings.MaxSpriteTilesPerLine == 128 ? 128 : 32; }

    corvid::test::Host host_;
};

TEST_F(SpriteLinesTest, ThirtyThirdSpriteIsRefusedAndTheFlagRunsDown)
{
    for (int i = 0; i < 33; i++)
        PPU.OBJ[i] = {static_cast<int16_t>(i * 4), 100, 0, 0, 0, 0, 0, 0};
    CrvBuildSpriteLines();
    EXPECT_EQ(IPPU.SpritesChanged, 0);
    EXPECT_EQ(Entries(100).size(), 32u);
    EXPECT_EQ(Entries(100).back().first, 31);
    EXPECT_EQ(GFX.SpriteLines[99].OverFlags, 0);
    for (int y : {100, 107, 108, 238})
        EXPECT_EQ(GFX.SpriteLines[y].OverFlags & 0x40, 0x40) << "line " << y;
    EXPECT_EQ(GFX.SpriteLines[100].OverFlags & 0x80, 0);
}

// The line holds 17 x 2 + 1 = 35 tiles against a budget of 34, which leaves TileBudget at -1 and
// sets only the 0x80 flag.
TEST_F(SpriteLinesTest, ThirtyFiveTilesGoOverTime)
{
    // 17 sprites of 16 pixels (2 tiles) and one of 8: 35 tiles.
    PPU.OBJSizeSelect = 0;
    for (int i = 0; i < 17; i++)
        PPU.OBJ[i] = {static_cast<int16_t>(i * 8), 50, 0, 0, 0, 0, 0, 0x02};
    PPU.OBJ[17] = {200, 50, 0, 0, 0, 0, 0, 0};
    CrvBuildSpriteLines();
    EXPECT_EQ(GFX.SpriteLines[50].TileBudget, -1);
    EXPECT_EQ(GFX.SpriteLines[50].OverFlags, 0x80);
    EXPECT_EQ(GFX.SpriteLines[49].OverFlags, 0);
    EXPECT_EQ(Entries(50).size(), 18u);  // time over drops nothing from the list
}

// The visible tiles are 1 for x -3, 2 for a 32-wide sprite at 240 (240 to 255), and 4 for x -256,
// which counts as x 0. The sprite at -32 is not listed at all, so the budget drops by 1 + 2 + 4.
TEST_F(SpriteLinesTest, VisibleTilesAtTheEdges)
{
    PPU.OBJSizeSelect = 1;                         // 8 x 8 and 32 x 32
    PPU.OBJ[0] = {-3, 10, 0, 0, 0, 0, 0, 0};       // partly off the left edge
    PPU.OBJ[1] = {240, 10, 0, 0, 0, 0, 0, 0x02};   // 32 wide, 2 tiles on screen
    PPU.OBJ[2] = {-256, 10, 0, 0, 0, 0, 0, 0x02};  // counted as at x = 0
    PPU.OBJ[3] = {-32, 10, 0, 0, 0, 0, 0, 0x02};   // wholly off the left edge
    CrvBuildSpriteLines();
    EXPECT_EQ(GFX.SpriteVisibleTiles[0], 1);
    EXPECT_EQ(GFX.SpriteVisibleTiles[1], 2);
    EXPECT_EQ(GFX.SpriteVisibleTiles[2], 4);
    EXPECT_EQ(GFX.SpriteWidths[1], 32);
    EXPECT_EQ(Entries(10), (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}}));
    EXPECT_EQ(GFX.SpriteLines[10].TileBudget, 34 - 7);
}

TEST_F(SpriteLinesTest, SpriteNearTheBottomWrapsToTheTop)
{
    PPU.OBJ[5] = {0, 250, 0, 0, 0, 0, 0, 0x02};  // 16 x 16
    CrvBuildSpriteLines();
    for (int y = 0; y <= 9; y++)
        EXPECT_EQ(Entries(y), (std::vector<std::pair<int, int>>{{5, y + 6}})) << "line " << y;
    EXPECT_TRUE(Entries(10).empty());
    EXPECT_TRUE(Entries(238).empty());
}

TEST_F(SpriteLinesTest, VerticalFlipOfA16x32SpriteFlipsEachHalf)
{
    PPU.OBJSizeSelect = 6;  // small 16 x 32
    PPU.OBJ[0] = {0, 20, 0, 1, 0, 0, 0, 0};
    CrvBuildSpriteLines();
    for (int r = 0; r < 32; r++) {
        int expected = r < 16 ? 15 - r : 47 - r;
        EXPECT_EQ(Entries(20 + r), (std::vector<std::pair<int, int>>{{0, expected}})) << "row " << r;
    }
    EXPECT_TRUE(Entries(52).empty());
}

// The list starts at FirstSprite 100, passes 127, and wraps round to sprite 0.
TEST_F(SpriteLinesTest, ListStartsAtFirstSprite)
{
    PPU.OBJ[0] = {0, 30, 0, 0, 0, 0, 0, 0};
    PPU.OBJ[100] = {8, 30, 0, 0, 0, 0, 0, 0};
    PPU.OBJ[127] = {16, 30, 0, 0, 0, 0, 0, 0};
    PPU.FirstSprite = 100;
    CrvBuildSpriteLines();
    EXPECT_EQ(Entries(30), (std::vector<std::pair<int, int>>{{100, 0}, {127, 0}, {0, 0}}));
}

// With the limit removed, all 128 sprites on the line are listed, and neither overflow flag is
// set.
TEST_F(SpriteLinesTest, RemovedLimitHolds128Sprites)
{
    CoreSettings.MaxSpriteTilesPerLine = 128;
    for (int i = 0; i < 128; i++)
        PPU.OBJ[i] = {static_cast<int16_t>(i), 60, 0, 0, 0, 0, 0, 0};
    CrvBuildSpriteLines();
    EXPECT_EQ(Entries(60).size(), 128u);
    EXPECT_EQ(GFX.SpriteLines[60].TileBudget, 0);
    EXPECT_EQ(GFX.SpriteLines[60].OverFlags, 0);
}

TEST_F(SpriteLinesTest, SpriteInterlaceOddFieldShowsOddRows)
{
    IPPU.InterlaceSprites = 2;
    Memory.RegisterFile[0x213F] = 0x80;
    PPU.OBJ[0] = {0, 40, 0, 0, 0, 0, 0, 0x02};  // 16 high
    CrvBuildSpriteLines();
    for (int k = 0; k < 8; k++)
        EXPECT_EQ(Entries(40 + k), (std::vector<std::pair<int, int>>{{0, 2 * k + 1}}));
    EXPECT_TRUE(Entries(48).empty());
}

TEST_F(SpriteLinesTest, PriorityRotationStartsEachLineFurtherOn)
{
    PPU.OAMPriorityRotation = 1;
    PPU.OAMFlip = 1;
    PPU.OAMAddr = 1;
    PPU.FirstSprite = 2;
    for (int i = 0; i < 5; i++)
        PPU.OBJ[i] = {static_cast<int16_t>(i * 8), 0, 0, 0, 0, 0, 0, 0};  // lines 0-7
    PPU.OBJ[6] = {-256, 0, 0, 0, 0, 0, 0, 0};                             // at x = 256: one tile
    CrvBuildSpriteLines();
    EXPECT_EQ(Entries(0), (std::vector<std::pair<int, int>>{{2, 0}, {3, 0}, {4, 0}, {6, 0}, {0, 0}, {1, 0}}));
    EXPECT_EQ(Entries(1), (std::vector<std::pair<int, int>>{{3, 1}, {4, 1}, {6, 1}, {0, 1}, {1, 1}, {2, 1}}));
    EXPECT_EQ(GFX.SpriteVisibleTiles[6], 1);
    EXPECT_TRUE(Entries(8).empty());
}

TEST_F(SpriteLinesTest, PriorityRotationStopsAtTheLimit)
{
    PPU.OAMPriorityRotation = 1;
    PPU.OAMFlip = 1;
    PPU.OAMAddr = 1;
    for (int i = 0; i < 40; i++)
        PPU.OBJ[i] = {0, 100, 0, 0, 0, 0, 0, 0};
    CrvBuildSpriteLines();
    EXPECT_EQ(Entries(100).size(), 32u);
    EXPECT_EQ(Entries(100).front().first, 0);  // the walk starts at 100, which is not on the line
    EXPECT_EQ(GFX.SpriteLines[100].OverFlags, 0x40);
    EXPECT_EQ(GFX.SpriteLines[101].OverFlags, 0x40);
    EXPECT_EQ(GFX.SpriteLines[99].OverFlags, 0);
}

}  // namespace
