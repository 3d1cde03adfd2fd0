// Chooses the drawer tables for a pass by screen layout and Mode 7 mosaic,
// and the colour-math operation from the registers.
#include "bridge/core_settings.h"
#include "memory/memmap.h"
#include "ppu/graphics_state.h"
#include "ppu/ppu_state.h"
#include "render/drawers.h"

namespace {

// Each member points at a table of kColourMathOps drawers indexed by ColourMathOp. The Mode 7
// members come in plain and mosaic forms, so each background picks its own.
struct DrawerTables {
    const CrvTileDrawer *Tile;
    const CrvClippedTileDrawer *ClippedTile;
    const CrvMosaicPixelDrawer *MosaicPixel;
    const CrvBackdropDrawer *Backdrop;
    const CrvMode7Drawer *Mode7BG1;
    const CrvMode7Drawer *Mode7BG1Mosaic;
    const CrvMode7Drawer *Mode7BG2;
    const CrvMode7Drawer *Mode7BG2Mosaic;
};

// The interlace layouts have only the tile families; they share the rest
// with their layout.
struct LayoutTables {
    DrawerTables Plain;
    const CrvTileDrawer *InterlaceTile;
    const CrvClippedTileDrawer *InterlaceClippedTile;
    const CrvMosaicPixelDrawer *InterlaceMosaicPixel;
};

const DrawerTables kNormal = {NormalTileDrawers,     NormalClippedTileDrawers,   NormalMosaicPixelDrawers,
                              NormalBackdropDrawers, NormalMode7BG1Drawers,      NormalMode7BG1MosaicDrawers,
                              NormalMode7BG2Drawers, NormalMode7BG2MosaicDrawers};

// Mode 7 and the wide layouts never draw lines of several levels in a pass.
const DrawerTables kLevels = {LevelTileDrawers,      LevelClippedTileDrawers,    LevelMosaicPixelDrawers,
                              LevelBackdropDrawers,  NormalMode7BG1Drawers,      NormalMode7BG1MosaicDrawers,
                              NormalMode7BG2Drawers, NormalMode7BG2MosaicDrawers};

const LayoutTables kDoubleWidth = {
    {DoubleWidthTileDrawers, DoubleWidthClippedTileDrawers, DoubleWidthMosaicPixelDrawers, DoubleWidthBackdropDrawers,
     DoubleWidthMode7BG1Drawers, DoubleWidthMode7BG1MosaicDrawers, DoubleWidthMode7BG2Drawers,
     DoubleWidthMode7BG2MosaicDrawers},
    DoubleWidthInterlaceTileDrawers,
    DoubleWidthInterlaceClippedTileDrawers,
    DoubleWidthInterlaceMosaicPixelDrawers};

const LayoutTables kHires = {
    {HiresTileDrawers, HiresClippedTileDrawers, HiresMosaicPixelDrawers, HiresBackdropDrawers, HiresMode7BG1Drawers,
     HiresMode7BG1MosaicDrawers, HiresMode7BG2Drawers, HiresMode7BG2MosaicDrawers},
    HiresInterlaceTileDrawers,
    HiresInterlaceClippedTileDrawers,
    HiresInterlaceMosaicPixelDrawers};

}  // namespace

ColourMathOp CrvSelectColourMathOp()
{
    // With the transparency setting off, every drawer chosen is a MathNone member.
    if (!CoreSettings.Transparency)
        return MathNone;
    // Bit 7 of register byte 0x2131 selects subtract and bit 6 selects halving, and a clear bit 1
    // of 0x2130 makes the halving form use the fixed colour. Example: 0x2131 = 0xC0 with bit 1 of
    // 0x2130 set gives MathSubHalf.
    uint8_t math = Memory.RegisterFile[0x2131];
    bool fixed = !(Memory.RegisterFile[0x2130] & 2);
    bool subtract = math & 0x80;
    ColourMathOp op = subtract ? MathSub : MathAdd;
    if (math & 0x40) {
        if (subtract)
            op = fixed ? MathSubFixedHalf : MathSubHalf;
        else
            op = fixed ? MathAddFixedHalf : MathAddHalf;
    }
    // Below full brightness sums may not pass the brightest channel value.
    if (IPPU.MaxBrightness != 15) {
        // Only MathAdd and MathAddHalf are capped; MathAddFixedHalf and every subtract form keep
        // their operation.
        if (op == MathAdd)
            op = MathAddCapped;
        else if (op == MathAddHalf)
            op = MathAddHalfCapped;
    }
    return op;
}

void CrvSelectDrawers(uint8_t mode, uint8_t sub, uint8_t sprites)
{
    // Mode 7 mosaic needs both the background's flag and a mosaic size of at least 2.
    bool bg1Mosaic = PPU.BGMosaic[0] && PPU.Mosaic >= 2;
    bool bg2Mosaic = PPU.BGMosaic[1] && PPU.Mosaic >= 2;
    bool interlace = IPPU.Interlace && !sprites;

    // MixedLevels picks the level tables only for the normal layout; a double-width frame replaces
    // the whole set with its layout's tables.
    DrawerTables t = GFX.MixedLevels ? kLevels : kNormal;
    GFX.LinesPerTile = 8;
    if (IPPU.DoubleWidth) {
        // Only the main screen uses the hires tables, in modes 5 and 6 or with pseudo hires. The
        // sub screen of a double-width frame takes the double-width tables.
        bool hires = !sub && (mode == 5 || mode == 6 || IPPU.PseudoHires);
        const LayoutTables &layout = hires ? kHires : kDoubleWidth;
        t = layout.Plain;
        // Interlace swaps only the three tile families and keeps the layout's backdrop and Mode 7
        // tables. It also lowers LinesPerTile from 8 to 4.
        if (interlace) {
            t.Tile = layout.InterlaceTile;
            t.ClippedTile = layout.InterlaceClippedTile;
            t.MosaicPixel = layout.InterlaceMosaicPixel;
            GFX.LinesPerTile = 4;
        }
    }
    const CrvMode7Drawer *bg1 = bg1Mosaic ? t.Mode7BG1Mosaic : t.Mode7BG1;
    const CrvMode7Drawer *bg2 = bg2Mosaic ? t.Mode7BG2Mosaic : t.Mode7BG2;

    ColourMathOp op = CrvSelectColourMathOp();
    // Each family stores both its member for op and its MathNone member, so a pass holds a
    // colour-math drawer and a plain drawer side by side.
    GFX.MathBackdropDrawer = t.Backdrop[op];
    GFX.PlainBackdropDrawer = t.Backdrop[MathNone];
    GFX.MathTileDrawer = t.Tile[op];
    GFX.PlainTileDrawer = t.Tile[MathNone];
    GFX.MathClippedTileDrawer = t.ClippedTile[op];
    GFX.PlainClippedTileDrawer = t.ClippedTile[MathNone];
    GFX.MathMosaicPixelDrawer = t.MosaicPixel[op];
    GFX.PlainMosaicPixelDrawer = t.MosaicPixel[MathNone];
    GFX.MathMode7BG1Drawer = bg1[op];
    GFX.PlainMode7BG1Drawer = bg1[MathNone];
    GFX.MathMode7BG2Drawer = bg2[op];
    GFX.PlainMode7BG2Drawer = bg2[MathNone];
}
