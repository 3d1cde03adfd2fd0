// The tile drawer members, one class per layout and colour-math operation.
// Each layout's file instantiates its nine classes; the tables take their
// addresses.
#pragma once
#include <cstdint>

#include "render/drawers.h"

template <PixelLayout Layout, ColourMathOp Op>
struct TileDrawerSet {
    static void Tile(uint32_t TileWord, uint32_t Offset, uint32_t RowOffset, uint32_t LineCount);
    static void ClippedTile(uint32_t TileWord, uint32_t Offset, uint32_t StartPixel, uint32_t Width, uint32_t RowOffset,
                            uint32_t LineCount);
    static void MosaicPixel(uint32_t TileWord, uint32_t Offset, uint32_t RowOffset, uint32_t StartPixel, uint32_t Width,
                            uint32_t LineCount);
};

// Instantiates the nine members of one layout (in its own file).
#define CRV_INSTANTIATE_TILE_DRAWERS(layout)                 \
    template struct TileDrawerSet<layout, MathNone>;         \
    template struct TileDrawerSet<layout, MathAdd>;          \
    template struct TileDrawerSet<layout, MathAddFixedHalf>; \
    template struct TileDrawerSet<layout, MathAddHalf>;      \
    template struct TileDrawerSet<layout, MathSub>;          \
    template struct TileDrawerSet<layout, MathSubFixedHalf>; \
    template struct TileDrawerSet<layout, MathSubHalf>;      \
    template struct TileDrawerSet<layout, MathAddCapped>;    \
    template struct TileDrawerSet<layout, MathAddHalfCapped>;
