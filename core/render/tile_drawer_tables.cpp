// The fifteen tile drawer tables, nine members each in ColourMathOp order.
#include "render/tile_drawers_internal.h"

// kind names the member taken: Tile, ClippedTile or MosaicPixel. Each table therefore holds nine
// instantiations of one member for one layout, and its element type must fit that member's
// parameters.
#define CRV_DRAWER_TABLE(layout, kind)                                                               \
    {                                                                                                \
        TileDrawerSet<layout, MathNone>::kind, TileDrawerSet<layout, MathAdd>::kind,                 \
            TileDrawerSet<layout, MathAddFixedHalf>::kind, TileDrawerSet<layout, MathAddHalf>::kind, \
            TileDrawerSet<layout, MathSub>::kind, TileDrawerSet<layout, MathSubFixedHalf>::kind,     \
            TileDrawerSet<layout, MathSubHalf>::kind, TileDrawerSet<layout, MathAddCapped>::kind,    \
            TileDrawerSet<layout, MathAddHalfCapped>::kind                                           \
    }

// In each layout's trio, Tile draws columns 0-7, ClippedTile draws StartPixel up to StartPixel +
// Width capped at 8, and MosaicPixel repeats one pixel over Width block positions and LineCount
// lines.
const CrvTileDrawer HiresTileDrawers[9] = CRV_DRAWER_TABLE(LayoutHires, Tile);
const CrvClippedTileDrawer HiresClippedTileDrawers[9] = CRV_DRAWER_TABLE(LayoutHires, ClippedTile);
const CrvMosaicPixelDrawer HiresMosaicPixelDrawers[9] = CRV_DRAWER_TABLE(LayoutHires, MosaicPixel);
// Interlaced layouts read every second tile row. The first row byte is 2 x RowOffset plus the
// field's row, and each line steps 16 bytes instead of 8.
const CrvTileDrawer HiresInterlaceTileDrawers[9] = CRV_DRAWER_TABLE(LayoutHiresInterlace, Tile);
const CrvClippedTileDrawer HiresInterlaceClippedTileDrawers[9] = CRV_DRAWER_TABLE(LayoutHiresInterlace, ClippedTile);
const CrvMosaicPixelDrawer HiresInterlaceMosaicPixelDrawers[9] = CRV_DRAWER_TABLE(LayoutHiresInterlace, MosaicPixel);
// In double width the even element of each pair takes the depth test, and both elements get the
// colour.
const CrvTileDrawer DoubleWidthTileDrawers[9] = CRV_DRAWER_TABLE(LayoutDoubleWidth, Tile);
const CrvClippedTileDrawer DoubleWidthClippedTileDrawers[9] = CRV_DRAWER_TABLE(LayoutDoubleWidth, ClippedTile);
const CrvMosaicPixelDrawer DoubleWidthMosaicPixelDrawers[9] = CRV_DRAWER_TABLE(LayoutDoubleWidth, MosaicPixel);
const CrvTileDrawer DoubleWidthInterlaceTileDrawers[9] = CRV_DRAWER_TABLE(LayoutDoubleWidthInterlace, Tile);
const CrvClippedTileDrawer DoubleWidthInterlaceClippedTileDrawers[9] =
    CRV_DRAWER_TABLE(LayoutDoubleWidthInterlace, ClippedTile);
const CrvMosaicPixelDrawer DoubleWidthInterlaceMosaicPixelDrawers[9] =
    CRV_DRAWER_TABLE(LayoutDoubleWidthInterlace, MosaicPixel);
// The normal layout writes one element per column. As in double width, a fixed-colour-only
// operation here may draw as MathNone through a palette premixed with the fixed colour.
const CrvTileDrawer NormalTileDrawers[9] = CRV_DRAWER_TABLE(LayoutNormal, Tile);
const CrvClippedTileDrawer NormalClippedTileDrawers[9] = CRV_DRAWER_TABLE(LayoutNormal, ClippedTile);
const CrvMosaicPixelDrawer NormalMosaicPixelDrawers[9] = CRV_DRAWER_TABLE(LayoutNormal, MosaicPixel);

#undef CRV_DRAWER_TABLE
