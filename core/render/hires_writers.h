// Hires pixel writers: one opaque main-screen pixel into the column pair of
// a 512-column line, whose even columns show the sub screen. The odd column
// gets the pixel combined with the sub source; the even column to the right
// (and the pair's own even column at the start of a buffer row) gets the sub
// screen combined with the pixel's own colour or the fixed colour. Tile,
// backdrop and Mode 7 drawers of the hires layouts all write through here.
#pragma once
#include <cstdint>
#include <cstring>

#include "render/colour_math.h"
#include "render/pixel_target.h"

// Pair at Offset + 2 x column; rowPos is Offset modulo RowPixels. Pixel 0
// writes nothing, nor does a pair whose even depth byte is not below z1.
// MathNone is the plain write: the pixel's colour in the odd column, the sub
// screen (black while clipped) in the even ones. Inside: the caller knows the
// pair neither starts a buffer row nor ends one (the same writes, without
// the tests). CrvStoreHiresPixel is the writes alone, for a pair whose pixel
// and depth the caller has tested.
template <ColourMathOp Op, bool ClipToBlack, bool Inside = false>
[[gnu::always_inline]] inline void CrvStoreHiresPixel(const PixelTarget &t, uint32_t column, uint32_t offset,
                                                      uint32_t rowPos, uint8_t index, uint8_t z2)
{
    uint32_t pos = offset + 2 * column;
    uint32_t x = rowPos + 2 * column;
    bool rightInRow = Inside || x != t.RowPixels - 2;
    bool startsRow = !Inside && (x == 0 || x == t.RowPixels);
    auto even = [&](uint32_t p) -> uint32_t { return ClipToBlack ? 0 : t.Sub[p]; };

    if constexpr (Op == MathNone) {
        if constexpr (Inside) {
            // The odd column and the even one after it at once.
            const uint32_t both = t.Map[index] | (even(pos + 2) << 16);
            std::memcpy(t.Screen + pos + 1, &both, 4);
        } else {
            t.Screen[pos + 1] = t.Map[index];
            if (rightInRow)
                t.Screen[pos + 2] = static_cast<uint16_t>(even(pos + 2));
            if (startsRow)
                t.Screen[pos] = static_cast<uint16_t>(even(pos));
        }
    } else {
        // Every decision uses the layer bit of the pair's own even column.
        bool layer = !kFixedColourOnly<Op> && (t.SubDepth[pos] & 0x20);
        bool halve;
        if constexpr (ClipToBlack || Op == MathAdd || Op == MathSub || Op == MathAddCapped)
            halve = false;
        else if constexpr (kFixedColourOnly<Op>)
            halve = true;
        else
            halve = layer;
        uint32_t oddPartner = layer ? t.Sub[pos] : t.Fixed;
        uint32_t evenPartner = layer ? t.Unclipped[index] : t.Fixed;
        auto op = [&](uint32_t a, uint32_t b) -> uint16_t {
            return static_cast<uint16_t>(halve ? CrvColourHalfForm<Op>(a, b) : CrvColourFullForm<Op>(a, b));
        };
        t.Screen[pos + 1] = op(t.Map[index], oddPartner);
        if (rightInRow)
            t.Screen[pos + 2] = op(even(pos + 2), evenPartner);
        if (startsRow)
            t.Screen[pos] = op(even(pos), evenPartner);
    }
    const uint16_t depths = static_cast<uint16_t>(z2 * 0x101u);
    std::memcpy(t.Depth + pos, &depths, 2);
}

template <ColourMathOp Op, bool ClipToBlack, bool Inside = false>
inline void CrvHiresPixel(const PixelTarget &t, uint32_t column, uint32_t pixel, uint32_t offset, uint32_t rowPos,
                          uint8_t index, uint8_t z1, uint8_t z2)
{
    if (!pixel)
        return;
    if (t.Depth[offset + 2 * column] >= z1)
        return;
    CrvStoreHiresPixel<Op, ClipToBlack, Inside>(t, column, offset, rowPos, index, z2);
}

// The family CrvWriteHiresPixel, one member per operation 1-8, reading the
// buffers, colour maps and ClipToBlack from GFX.
void CrvWriteHiresPixelAdd(uint32_t column, uint32_t pixel, uint32_t offset, uint32_t rowPos, uint8_t index, uint8_t z1,
                           uint8_t z2);
void CrvWriteHiresPixelAddFixedHalf(uint32_t column, uint32_t pixel, uint32_t offset, uint32_t rowPos, uint8_t index,
                                    uint8_t z1, uint8_t z2);
void CrvWriteHiresPixelAddHalf(uint32_t column, uint32_t pixel, uint32_t offset, uint32_t rowPos, uint8_t index,
                               uint8_t z1, uint8_t z2);
void CrvWriteHiresPixelSub(uint32_t column, uint32_t pixel, uint32_t offset, uint32_t rowPos, uint8_t index, uint8_t z1,
                           uint8_t z2);
void CrvWriteHiresPixelSubFixedHalf(uint32_t column, uint32_t pixel, uint32_t offset, uint32_t rowPos, uint8_t index,
                                    uint8_t z1, uint8_t z2);
void CrvWriteHiresPixelSubHalf(uint32_t column, uint32_t pixel, uint32_t offset, uint32_t rowPos, uint8_t index,
                               uint8_t z1, uint8_t z2);
void CrvWriteHiresPixelAddCapped(uint32_t column, uint32_t pixel, uint32_t offset, uint32_t rowPos, uint8_t index,
                                 uint8_t z1, uint8_t z2);
void CrvWriteHiresPixelAddHalfCapped(uint32_t column, uint32_t pixel, uint32_t offset, uint32_t rowPos, uint8_t index,
                                     uint8_t z1, uint8_t z2);

using CrvHiresPixelWriter = void (*)(uint32_t column, uint32_t pixel, uint32_t offset, uint32_t rowPos, uint8_t index,
                                     uint8_t z1, uint8_t z2);
// Members by ColourMathOp slot; slot 0 (MathNone) is null, it has no writer.
extern const CrvHiresPixelWriter HiresPixelWriters[9];
