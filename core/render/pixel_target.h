// The buffers and colour state one drawer call writes through, read from GFX
// once per call so the pixel loops keep them in registers.
#pragma once
#include <cstdint>
#include <cstring>

#include "ppu/graphics_state.h"
#include "render/colour_math.h"

struct PixelTarget {
    uint16_t *Screen;
    uint8_t *Depth;
    const uint16_t *Sub;
    const uint8_t *SubDepth;
    const uint16_t *Map;        // ColourMap
    const uint16_t *Unclipped;  // UnclippedColourMap
    uint32_t Fixed;             // FixedColour, low 16 bits
    uint32_t RowPixels;
    uint8_t Test;   // DepthTest
    uint8_t Write;  // DepthWrite
};

// Whether any of the eight bytes is 0.
inline bool CrvHasZeroByte(uint64_t bytes)
{
    return ((bytes - 0x0101010101010101ull) & ~bytes & 0x8080808080808080ull) != 0;
}

inline PixelTarget CrvCurrentPixelTarget()
{
    return {GFX.Target,
            GFX.TargetDepth,
            GFX.SubScreen,
            GFX.SubDepthBuffer,
            GFX.ColourMap,
            GFX.UnclippedColourMap,
            GFX.FixedColour & 0xFFFF,
            GFX.RowPixels,
            GFX.DepthTest,
            GFX.DepthWrite};
}

// The store of one opaque pixel of colour c that passed its depth test, where
// the layout has one element per column (DoubleWidth false) or a pair of
// them (true): combined at pos and stored with depth `write` in pos (and
// pos + 1).
template <bool DoubleWidth, ColourMathOp Op, bool ClipToBlack>
[[gnu::always_inline]] inline void CrvStorePixel(const PixelTarget &t, uint32_t pos, uint32_t c, uint8_t write)
{
    uint16_t v = static_cast<uint16_t>(CrvColourMathPixel<Op, ClipToBlack>(c, t.Sub, t.SubDepth, pos, t.Fixed));
    if constexpr (DoubleWidth) {
        // Both elements at once.
        const uint32_t vv = v * 0x10001u;
        const uint16_t ww = static_cast<uint16_t>(write * 0x101u);
        std::memcpy(t.Screen + pos, &vv, 4);
        std::memcpy(t.Depth + pos, &ww, 2);
    } else {
        t.Screen[pos] = v;
        t.Depth[pos] = write;
    }
}

// One opaque pixel of colour c in those layouts: drawn where `test` is above
// the depth at pos (the even one of a pair decides). Tile, backdrop and Mode 7
// drawers of those layouts all write through here.
template <bool DoubleWidth, ColourMathOp Op, bool ClipToBlack>
inline void CrvPutPixel(const PixelTarget &t, uint32_t pos, uint32_t c, uint8_t test, uint8_t write)
{
    if (test <= t.Depth[pos])
        return;
    CrvStorePixel<DoubleWidth, Op, ClipToBlack>(t, pos, c, write);
}
