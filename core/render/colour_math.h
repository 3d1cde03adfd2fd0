// Colour math on RGB565 pixels: the five forms and the nine operations built
// from them. Every drawer (tiles, backdrop, Mode 7, hires writers) computes
// its pixels through these, so they agree bit for bit.
#pragma once
#include <cstdint>

#include "ppu/colour_tables.h"
#include "ppu/graphics_state.h"
#include "render/drawers.h"

// Saturating add: each channel min(x + y, 31); bit 5 of the inputs is
// ignored, bit 5 of the result copies bit 10. The carries out of each channel
// become full channel masks.
inline uint32_t CrvColourAdd(uint32_t a, uint32_t b)
{
    uint32_t rb = (a & 0xF81F) + (b & 0xF81F);
    uint32_t g = (a & 0x07C0) + (b & 0x07C0);
    uint32_t k = (g & 0x0800) | (rb & 0x10020);
    k -= k >> 5;
    uint32_t r = (rb & 0xF81F) | (g & 0x07C0) | k;
    return r | ((r >> 5) & 0x20);
}

// Halving add: each channel (x + y) / 2, green as the 6-bit field.
inline uint32_t CrvColourHalf(uint32_t a, uint32_t b)
{
    return (((a & 0xF7DE) + (b & 0xF7DE)) >> 1) + (a & b & 0x0821);
}

// Saturating subtract a - b: bits 16, 11 and 5 guard against borrows, and
// only the channels whose guard survives are kept.
inline uint32_t CrvColourSub(uint32_t a, uint32_t b)
{
    uint32_t rb = (a | 0x10020) - (b & 0xF81F);
    uint32_t g = (a | 0x0800) - (b & 0x07E0);
    uint32_t k = (g & 0x0800) | (rb & 0x10020);
    k -= k >> 5;
    uint32_t r = ((rb & 0xF81F) | (g & 0x07E0)) & k;
    return r | ((r >> 5) & 0x20);
}

// Halving subtract: one look-up of the guarded difference.
inline uint32_t CrvColourHalfSub(uint32_t a, uint32_t b)
{
    return GFX.HalfSubTable[((a | 0x10820) - (b & 0xF7DE)) >> 1];
}

// Capped add: each channel sum limited to the brightest value the current
// brightness allows.
inline uint32_t CrvColourCap(uint32_t a, uint32_t b)
{
    uint32_t r = CappedAddTable[(a >> 11) + (b >> 11)];
    uint32_t g = CappedAddTable[((a >> 6) & 0x1F) + ((b >> 6) & 0x1F)];
    uint32_t bl = CappedAddTable[(a & 0x1F) + (b & 0x1F)];
    return CrvPackColour(r, g, bl);
}

// The full (unhalved) form of an operation.
template <ColourMathOp Op>
inline uint32_t CrvColourFullForm(uint32_t a, uint32_t b)
{
    if constexpr (Op == MathSub || Op == MathSubFixedHalf || Op == MathSubHalf)
        return CrvColourSub(a, b);
    else if constexpr (Op == MathAddCapped || Op == MathAddHalfCapped)
        return CrvColourCap(a, b);
    else
        return CrvColourAdd(a, b);
}

// The halving form of an operation (the capped ones halve without the cap).
template <ColourMathOp Op>
inline uint32_t CrvColourHalfForm(uint32_t a, uint32_t b)
{
    if constexpr (Op == MathSubFixedHalf || Op == MathSubHalf)
        return CrvColourHalfSub(a, b);
    else
        return CrvColourHalf(a, b);
}

// Operations that combine with the fixed colour only, never the sub screen.
template <ColourMathOp Op>
constexpr bool kFixedColourOnly = Op == MathAddFixedHalf || Op == MathSubFixedHalf;
// Operations that halve only against a layer pixel of the sub screen.
template <ColourMathOp Op>
constexpr bool kHalvesOnLayer = Op == MathAddHalf || Op == MathSubHalf || Op == MathAddHalfCapped;

// The colour written for main colour c at index pos of the sub screen, with
// the span's clip-to-black state fixed for the caller's loop. The sub screen
// and its depths are read only by the operations that use them.
template <ColourMathOp Op, bool ClipToBlack>
inline uint32_t CrvColourMathPixel(uint32_t c, const uint16_t *sub, const uint8_t *subDepth, uint32_t pos,
                                   uint32_t fixed)
{
    if constexpr (Op == MathNone) {
        return c;
    } else if constexpr (kFixedColourOnly<Op>) {
        if constexpr (ClipToBlack)
            return CrvColourFullForm<Op>(c, fixed);
        else
            return CrvColourHalfForm<Op>(c, fixed);
    } else {
        bool layer = subDepth[pos] & 0x20;
        uint32_t s = sub[pos];
        uint32_t source = layer ? s : fixed;
        if constexpr (kHalvesOnLayer<Op> && !ClipToBlack) {
            if (layer)
                return CrvColourHalfForm<Op>(c, s);
        }
        return CrvColourFullForm<Op>(c, source);
    }
}
