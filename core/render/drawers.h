// The tile renderer's drawer tables: one member per pixel layout, kind of
// drawing and colour-math operation, and the choice of the tables for a pass.
#pragma once
#include <cstdint>

#include "ppu/graphics_state.h"
#include "render/mode7.h"

// Index into every drawer table.
enum ColourMathOp : uint8_t {
    MathNone = 0,
    MathAdd = 1,
    MathAddFixedHalf = 2,
    MathAddHalf = 3,
    MathSub = 4,
    MathSubFixedHalf = 5,
    MathSubHalf = 6,
    MathAddCapped = 7,
    MathAddHalfCapped = 8,
};
constexpr uint32_t kColourMathOps = 9;

// How a drawer maps a 256-column position onto the frame buffer.
enum PixelLayout : uint8_t {
    LayoutNormal,
    LayoutDoubleWidth,
    LayoutDoubleWidthInterlace,
    LayoutHires,
    LayoutHiresInterlace,
};

extern const CrvTileDrawer HiresTileDrawers[9];
extern const CrvClippedTileDrawer HiresClippedTileDrawers[9];
extern const CrvMosaicPixelDrawer HiresMosaicPixelDrawers[9];
extern const CrvBackdropDrawer HiresBackdropDrawers[9];
extern const CrvTileDrawer HiresInterlaceTileDrawers[9];
extern const CrvClippedTileDrawer HiresInterlaceClippedTileDrawers[9];
extern const CrvMosaicPixelDrawer HiresInterlaceMosaicPixelDrawers[9];
extern const CrvTileDrawer DoubleWidthTileDrawers[9];
extern const CrvClippedTileDrawer DoubleWidthClippedTileDrawers[9];
extern const CrvMosaicPixelDrawer DoubleWidthMosaicPixelDrawers[9];
extern const CrvBackdropDrawer DoubleWidthBackdropDrawers[9];
extern const CrvTileDrawer DoubleWidthInterlaceTileDrawers[9];
extern const CrvClippedTileDrawer DoubleWidthInterlaceClippedTileDrawers[9];
extern const CrvMosaicPixelDrawer DoubleWidthInterlaceMosaicPixelDrawers[9];
extern const CrvTileDrawer NormalTileDrawers[9];
extern const CrvClippedTileDrawer NormalClippedTileDrawers[9];
extern const CrvMosaicPixelDrawer NormalMosaicPixelDrawers[9];
extern const CrvBackdropDrawer NormalBackdropDrawers[9];
// The normal layout for a pass whose lines differ in brightness.
extern const CrvTileDrawer LevelTileDrawers[9];
extern const CrvClippedTileDrawer LevelClippedTileDrawers[9];
extern const CrvMosaicPixelDrawer LevelMosaicPixelDrawers[9];
extern const CrvBackdropDrawer LevelBackdropDrawers[9];

// Stores the twelve drawer pointers and LinesPerTile in GFX for one pass of
// the main (sub = 0) or sub screen; sprites = 1 for the sprite pass, which
// never uses the interlace tables.
void CrvSelectDrawers(uint8_t mode, uint8_t sub, uint8_t sprites);
// The operation the colour-math registers, the brightness and the
// transparency switch ask for.
ColourMathOp CrvSelectColourMathOp();

// One-pixel writers of the halving operations: the per-pixel step of those
// slots for one pixel (their clipped-tile members run it inline). Column is the on-screen tile column, Offset
// the position of column 0 on the line; pixel 0 writes nothing.
void CrvWriteMathPixelAddHalf(uint32_t Column, uint8_t Pixel, uint32_t Offset, uint8_t DepthTest, uint8_t DepthWrite);
void CrvWriteMathPixelSubHalf(uint32_t Column, uint8_t Pixel, uint32_t Offset, uint8_t DepthTest, uint8_t DepthWrite);
void CrvWriteMathPixelAddHalfCapped(uint32_t Column, uint8_t Pixel, uint32_t Offset, uint8_t DepthTest,
                                    uint8_t DepthWrite);
// The same for the double-width layouts: the pixel fills the column pair
// Offset + 2 x Column; only the even column is tested and read.
void CrvWriteDoubleWidthMathPixelAddHalf(uint32_t Column, uint8_t Pixel, uint32_t Offset, uint8_t DepthTest,
                                         uint8_t DepthWrite);
void CrvWriteDoubleWidthMathPixelSubHalf(uint32_t Column, uint8_t Pixel, uint32_t Offset, uint8_t DepthTest,
                                         uint8_t DepthWrite);
void CrvWriteDoubleWidthMathPixelAddHalfCapped(uint32_t Column, uint8_t Pixel, uint32_t Offset, uint8_t DepthTest,
                                               uint8_t DepthWrite);
