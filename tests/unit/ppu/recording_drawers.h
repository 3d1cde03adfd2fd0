// Drawers that record their calls instead of drawing, installed in GFX as
// both the plain and the math members, for tests of what the layer and
// sprite passes hand to the tile renderer.
#pragma once
#include <cstdint>
#include <ostream>
#include <vector>

#include "ppu/graphics_state.h"
#include "ppu/tile_cache.h"

struct DrawerCall {
    char Kind;  // 'T' tile, 'C' clipped tile, 'M' mosaic pixel
    bool Math;
    uint32_t Word, Offset, Start, Width, Row, Lines;
    uint8_t Depth;        // DepthWrite at the call
    uint8_t ClipToBlack;  // GFX.ClipToBlack at the call
    uint8_t FieldRow;     // TileFetch.FieldRowOffset at the call
};

inline std::vector<DrawerCall> RecordedCalls;

inline void RecordCall(char kind, bool math, uint32_t word, uint32_t offset, uint32_t start, uint32_t width,
                       uint32_t row, uint32_t lines)
{
    RecordedCalls.push_back({kind, math, word, offset, start, width, row, lines, GFX.DepthWrite, GFX.ClipToBlack,
                             TileFetch.FieldRowOffset});
}

template <bool Math>
void RecordTile(uint32_t word, uint32_t offset, uint32_t row, uint32_t lines)
{
    RecordCall('T', Math, word, offset, 0, 8, row, lines);
}

template <bool Math>
void RecordClipped(uint32_t word, uint32_t offset, uint32_t start, uint32_t width, uint32_t row, uint32_t lines)
{
    RecordCall('C', Math, word, offset, start, width, row, lines);
}

template <bool Math>
void RecordMosaic(uint32_t word, uint32_t offset, uint32_t row, uint32_t start, uint32_t width, uint32_t lines)
{
    RecordCall('M', Math, word, offset, start, width, row, lines);
}

inline void InstallRecordingDrawers()
{
    RecordedCalls.clear();
    GFX.PlainTileDrawer = RecordTile<false>;
    GFX.MathTileDrawer = RecordTile<true>;
    GFX.PlainClippedTileDrawer = RecordClipped<false>;
    GFX.MathClippedTileDrawer = RecordClipped<true>;
    GFX.PlainMosaicPixelDrawer = RecordMosaic<false>;
    GFX.MathMosaicPixelDrawer = RecordMosaic<true>;
}

inline std::ostream &operator<<(std::ostream &os, const DrawerCall &c)
{
    return os << c.Kind << (c.Math ? "*" : "") << " word " << std::hex << c.Word << std::dec << " offset "
              << static_cast<int32_t>(c.Offset) << " start " << c.Start << " width " << c.Width << " row " << c.Row
              << " lines " << c.Lines;
}
