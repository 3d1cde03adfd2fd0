// Drawer selection: layout tables by screen, BG mode, interlace and pass;
// the colour-math operation from $2130/$2131, brightness and the
// transparency switch; Mode 7 mosaic tables.
#include <set>

#include "render_fixture.h"

namespace corvid::test {
namespace {

class DrawerSelectionTest : public RenderFixture {
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        // With all three cleared, CrvSelectDrawers picks the Normal tables, as the doubleWidth-0
        // rows of LayoutSummary expect.
        IPPU.Interlace = IPPU.PseudoHires = IPPU.DoubleWidth = 0;
        IPPU.MaxBrightness = 15;
        // A block size of 1 keeps Mode 7 on its non-mosaic tables even when a BGMosaic flag is
        // set.
        PPU.Mosaic = 1;
        PPU.BGMosaic[0] = PPU.BGMosaic[1] = 0;
        // Both registers at zero is the MathAdd case in ColourMathOperation.
        Memory.RegisterFile[0x2130] = 0;
        Memory.RegisterFile[0x2131] = 0;
    }
};

// As the cases give it, double width 0 means Normal whatever the interlace. Double width with mode
// 5 or 6, or pseudo-hires 8, means Hires on the main screen and DoubleWidth otherwise. Interlace
// swaps only the tile, clipped and mosaic-pixel tables and drops LinesPerTile from 8 to 4, since
// the backdrop and Mode 7 tables have no interlace form.
TEST_F(DrawerSelectionTest, LayoutSummary)
{
    // The inputs, then the table each group of GFX pointers must come from and the expected lines
    // per tile.
    struct Case {
        uint8_t doubleWidth, mode, pseudo, interlace, sub, sprites;
        const CrvTileDrawer *tiles;
        const CrvClippedTileDrawer *clipped;
        const CrvMosaicPixelDrawer *mosaic;
        const CrvBackdropDrawer *backdrop;
        const CrvMode7Drawer *mode7;
        uint32_t linesPerTile;
    };
    const Case cases[] = {
        {0, 1, 0, 0, 0, 0, NormalTileDrawers, NormalClippedTileDrawers, NormalMosaicPixelDrawers, NormalBackdropDrawers,
         NormalMode7BG1Drawers, 8},
        {0, 5, 8, 1, 0, 0, NormalTileDrawers, NormalClippedTileDrawers, NormalMosaicPixelDrawers, NormalBackdropDrawers,
         NormalMode7BG1Drawers, 8},
        {1, 5, 0, 0, 0, 0, HiresTileDrawers, HiresClippedTileDrawers, HiresMosaicPixelDrawers, HiresBackdropDrawers,
         HiresMode7BG1Drawers, 8},
        {1, 1, 8, 0, 0, 0, HiresTileDrawers, HiresClippedTileDrawers, HiresMosaicPixelDrawers, HiresBackdropDrawers,
         HiresMode7BG1Drawers, 8},
        {1, 6, 0, 1, 0, 0, HiresInterlaceTileDrawers, HiresInterlaceClippedTileDrawers,
         HiresInterlaceMosaicPixelDrawers, HiresBackdropDrawers, HiresMode7BG1Drawers, 4},
        {1, 1, 0, 0, 0, 0, DoubleWidthTileDrawers, DoubleWidthClippedTileDrawers, DoubleWidthMosaicPixelDrawers,
         DoubleWidthBackdropDrawers, DoubleWidthMode7BG1Drawers, 8},
        {1, 1, 0, 1, 0, 0, DoubleWidthInterlaceTileDrawers, DoubleWidthInterlaceClippedTileDrawers,
         DoubleWidthInterlaceMosaicPixelDrawers, DoubleWidthBackdropDrawers, DoubleWidthMode7BG1Drawers, 4},
        // The sub screen of a hires frame is double width, whatever the mode.
        {1, 5, 0, 0, 1, 0, DoubleWidthTileDrawers, DoubleWidthClippedTileDrawers, DoubleWidthMosaicPixelDrawers,
         DoubleWidthBackdropDrawers, DoubleWidthMode7BG1Drawers, 8},
        {1, 5, 8, 1, 1, 0, DoubleWidthInterlaceTileDrawers, DoubleWidthInterlaceClippedTileDrawers,
         DoubleWidthInterlaceMosaicPixelDrawers, DoubleWidthBackdropDrawers, DoubleWidthMode7BG1Drawers, 4},
        {0, 1, 0, 1, 1, 0, NormalTileDrawers, NormalClippedTileDrawers, NormalMosaicPixelDrawers, NormalBackdropDrawers,
         NormalMode7BG1Drawers, 8},
        // Sprites never use the interlace tables.
        {1, 5, 0, 1, 0, 1, HiresTileDrawers, HiresClippedTileDrawers, HiresMosaicPixelDrawers, HiresBackdropDrawers,
         HiresMode7BG1Drawers, 8},
        {1, 1, 0, 1, 1, 1, DoubleWidthTileDrawers, DoubleWidthClippedTileDrawers, DoubleWidthMosaicPixelDrawers,
         DoubleWidthBackdropDrawers, DoubleWidthMode7BG1Drawers, 8},
    };
    // Puts the Math pointers on the MathSub slot, which differs from the Plain slot 0, so mixing
    // up the two fails.
    Memory.RegisterFile[0x2131] = 0x80;  // subtract: op 4
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "doubleWidth " << int(c.doubleWidth) << " mode " << int(c.mode) << " pseudo "
                                        << int(c.pseudo) << " interlace " << int(c.interlace) << " sub " << int(c.sub)
                                        << " sprites " << int(c.sprites));
        IPPU.DoubleWidth = c.doubleWidth;
        IPPU.PseudoHires = c.pseudo;
        IPPU.Interlace = c.interlace;
        // Cleared so a selection that leaves LinesPerTile alone shows 0 rather than the previous
        // case's value.
        GFX.LinesPerTile = 0;
        CrvSelectDrawers(c.mode, c.sub, c.sprites);
        EXPECT_EQ(GFX.LinesPerTile, c.linesPerTile);
        // Each pair takes both pointers from one table: slot 0 for plain, the operation's slot for
        // math.
        EXPECT_EQ(GFX.PlainTileDrawer, c.tiles[0]);
        EXPECT_EQ(GFX.MathTileDrawer, c.tiles[MathSub]);
        EXPECT_EQ(GFX.PlainClippedTileDrawer, c.clipped[0]);
        EXPECT_EQ(GFX.MathClippedTileDrawer, c.clipped[MathSub]);
        EXPECT_EQ(GFX.PlainMosaicPixelDrawer, c.mosaic[0]);
        EXPECT_EQ(GFX.MathMosaicPixelDrawer, c.mosaic[MathSub]);
        EXPECT_EQ(GFX.PlainBackdropDrawer, c.backdrop[0]);
        EXPECT_EQ(GFX.MathBackdropDrawer, c.backdrop[MathSub]);
        EXPECT_EQ(GFX.PlainMode7BG1Drawer, c.mode7[0]);
        EXPECT_EQ(GFX.MathMode7BG1Drawer, c.mode7[MathSub]);
    }
}

// The cases show 0x80 in $2131 selecting subtraction, 0x40 halving, and 0x02 in $2130 turning
// FixedHalf into Half; without 0x40 it changes nothing. Adds become Capped below brightness 15,
// except MathAddFixedHalf. For example, 0x02/0x40 at brightness 14 is MathAddHalfCapped.
// Transparency 0 gives MathNone whatever the registers hold.
TEST_F(DrawerSelectionTest, ColourMathOperation)
{
    struct Case {
        uint8_t r2130, r2131, brightness, transparency;
        ColourMathOp op;
    };
    const Case cases[] = {
        {0x00, 0x00, 15, 1, MathAdd},
        {0x02, 0x00, 15, 1, MathAdd},
        {0x00, 0x40, 15, 1, MathAddFixedHalf},
        {0x02, 0x40, 15, 1, MathAddHalf},
        {0x02, 0x40, 14, 1, MathAddHalfCapped},
        {0x00, 0x40, 14, 1, MathAddFixedHalf},
        {0x00, 0x3F, 9, 1, MathAddCapped},
        {0x00, 0x80, 15, 1, MathSub},
        {0x00, 0xC0, 15, 1, MathSubFixedHalf},
        {0x02, 0xC0, 15, 1, MathSubHalf},
        // Subtracting operations are never capped.
        {0x00, 0x80, 3, 1, MathSub},
        {0x00, 0xC0, 3, 1, MathSubFixedHalf},
        {0x02, 0xC0, 3, 1, MathSubHalf},
        {0x02, 0xC0, 15, 0, MathNone},
        {0x00, 0x00, 7, 0, MathNone},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "2130 " << int(c.r2130) << " 2131 " << int(c.r2131) << std::dec
                                        << " brightness " << int(c.brightness));
        Memory.RegisterFile[0x2130] = c.r2130;
        Memory.RegisterFile[0x2131] = c.r2131;
        IPPU.MaxBrightness = c.brightness;
        CoreSettings.Transparency = c.transparency;
        EXPECT_EQ(CrvSelectColourMathOp(), c.op);
        // Mode 1 main screen in the fixture's Normal layout, so each Math pointer must be slot op
        // of its Normal table: the enum value is the index.
        CrvSelectDrawers(1, 0, 0);
        EXPECT_EQ(GFX.MathTileDrawer, NormalTileDrawers[c.op]);
        EXPECT_EQ(GFX.MathClippedTileDrawer, NormalClippedTileDrawers[c.op]);
        EXPECT_EQ(GFX.MathMosaicPixelDrawer, NormalMosaicPixelDrawers[c.op]);
        EXPECT_EQ(GFX.MathBackdropDrawer, NormalBackdropDrawers[c.op]);
        EXPECT_EQ(GFX.MathMode7BG1Drawer, NormalMode7BG1Drawers[c.op]);
        EXPECT_EQ(GFX.MathMode7BG2Drawer, NormalMode7BG2Drawers[c.op]);
        EXPECT_EQ(GFX.PlainTileDrawer, NormalTileDrawers[MathNone]);
        // MathNone is slot 0, the same function the plain pointer uses.
        if (!c.transparency) {
            EXPECT_EQ(GFX.MathTileDrawer, GFX.PlainTileDrawer);
            EXPECT_EQ(GFX.MathBackdropDrawer, GFX.PlainBackdropDrawer);
            EXPECT_EQ(GFX.MathMode7BG2Drawer, GFX.PlainMode7BG2Drawer);
        }
    }
}

// The cases show the mosaic table chosen per background only when its BGMosaic entry is non-zero
// and the block size is 2 or more.
TEST_F(DrawerSelectionTest, Mode7MosaicNeedsABlockOfTwo)
{
    struct Case {
        uint8_t bg1, bg2, size;
        const CrvMode7Drawer *t1, *t2;
    };
    const Case cases[] = {
        {1, 0, 1, NormalMode7BG1Drawers, NormalMode7BG2Drawers},
        {1, 0, 2, NormalMode7BG1MosaicDrawers, NormalMode7BG2Drawers},
        {0, 2, 16, NormalMode7BG1Drawers, NormalMode7BG2MosaicDrawers},
        {0, 2, 1, NormalMode7BG1Drawers, NormalMode7BG2Drawers},
    };
    // Each case sets both flags and the size before selecting mode 7 on the main screen, so no
    // case inherits the previous one's mosaic.
    for (const Case &c : cases) {
        PPU.BGMosaic[0] = c.bg1;
        PPU.BGMosaic[1] = c.bg2;
        PPU.Mosaic = c.size;
        CrvSelectDrawers(7, 0, 0);
        EXPECT_EQ(GFX.PlainMode7BG1Drawer, c.t1[0]);
        EXPECT_EQ(GFX.PlainMode7BG2Drawer, c.t2[0]);
    }
    // A hires main screen takes the Hires mosaic table; its sub screen falls back to DoubleWidth,
    // as in LayoutSummary.
    IPPU.DoubleWidth = 1;
    IPPU.PseudoHires = 8;
    PPU.BGMosaic[0] = 1;
    PPU.Mosaic = 4;
    CrvSelectDrawers(7, 0, 0);
    EXPECT_EQ(GFX.PlainMode7BG1Drawer, HiresMode7BG1MosaicDrawers[0]);
    CrvSelectDrawers(7, 1, 0);
    EXPECT_EQ(GFX.PlainMode7BG1Drawer, DoubleWidthMode7BG1MosaicDrawers[0]);
}

// Nine slots of each of 30 tables go into one set. A size of 270 means no function appears twice,
// within a table or across tables, so the pointer comparisons in the other tests can only match
// the intended slot.
TEST_F(DrawerSelectionTest, EveryTableMemberIsADistinctFunction)
{
    std::set<const void *> seen;
    // Generic so each table's pointer type is accepted; casting to const void* lets them all share
    // one set.
    auto add = [&](auto table) {
        for (int i = 0; i < 9; i++) {
            ASSERT_NE(table[i], nullptr);
            seen.insert(reinterpret_cast<const void *>(table[i]));
        }
    };
    add(HiresTileDrawers), add(HiresClippedTileDrawers), add(HiresMosaicPixelDrawers), add(HiresBackdropDrawers);
    add(HiresMode7BG1MosaicDrawers), add(HiresMode7BG1Drawers), add(HiresMode7BG2MosaicDrawers);
    add(HiresMode7BG2Drawers), add(HiresInterlaceTileDrawers), add(HiresInterlaceClippedTileDrawers);
    add(HiresInterlaceMosaicPixelDrawers), add(DoubleWidthTileDrawers), add(DoubleWidthClippedTileDrawers);
    add(DoubleWidthMosaicPixelDrawers), add(DoubleWidthBackdropDrawers), add(DoubleWidthMode7BG1MosaicDrawers);
    add(DoubleWidthMode7BG1Drawers), add(DoubleWidthMode7BG2MosaicDrawers), add(DoubleWidthMode7BG2Drawers);
    add(DoubleWidthInterlaceTileDrawers), add(DoubleWidthInterlaceClippedTileDrawers);
    add(DoubleWidthInterlaceMosaicPixelDrawers), add(NormalTileDrawers), add(NormalClippedTileDrawers);
    add(NormalMosaicPixelDrawers), add(NormalBackdropDrawers), add(NormalMode7BG1MosaicDrawers);
    add(NormalMode7BG1Drawers), add(NormalMode7BG2MosaicDrawers), add(NormalMode7BG2Drawers);
    EXPECT_EQ(seen.size(), 30u * 9u);
}

}  // namespace
}  // namespace corvid::test
