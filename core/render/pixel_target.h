// The buffers and colour state one drawer call writes through, read from GFX
// once per call so the pixel loops keep them in registers.
#pragma once
#include <cstdint>

#include "ppu/graphics_state.h"

struct PixelTarget {
    uint16_t *Screen;
    uint8_t *Depth;
    const uint16_t *Sub;
    const uint8_t *SubDepth;
    const uint16_t *Map;       // ColourMap
    const uint16_t *Unclipped; // UnclippedColourMap
    uint32_t Fixed;            // FixedColour, low 16 bits
    uint32_t RowPixels;
    uint8_t Test;  // DepthTest
    uint8_t Write; // DepthWrite
};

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
