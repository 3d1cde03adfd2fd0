// The tile drawer family, written once over layout x operation. Each member
// fetches its tile through the cache, picks the colour maps, then runs a
// pixel loop specialised for the flips and the span's clip-to-black state,
// so no pixel tests the layout, the operation, the flips or the clipping.
// Included only by the per-layout files that instantiate the members.
#pragma once
#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "ppu/colour_tables.h"
#include "ppu/graphics_state.h"
#include "ppu/ppu_state.h"
#include "ppu/tile_cache.h"
#include "render/colour_math.h"
#include "render/hires_writers.h"
#include "render/pixel_target.h"
#include "render/tile_drawers_internal.h"

namespace tile_drawing {

constexpr bool IsHires(PixelLayout l) { return l == LayoutHires || l == LayoutHiresInterlace; }
constexpr bool IsDoubleWidth(PixelLayout l) { return l == LayoutDoubleWidth || l == LayoutDoubleWidthInterlace; }
constexpr bool IsInterlace(PixelLayout l) { return l == LayoutDoubleWidthInterlace || l == LayoutHiresInterlace; }

// Interlaced layouts show every second tile row: RowOffset counts pairs of
// rows and FieldRowOffset picks the field's row of each pair.
template <PixelLayout L>
inline uint32_t FirstRowByte(uint32_t rowOffset)
{
    if constexpr (IsInterlace(L))
        return 2 * rowOffset + TileFetch.FieldRowOffset;
    else
        return rowOffset;
}
template <PixelLayout L>
constexpr int32_t kRowBytes = IsInterlace(L) ? 16 : 8;

// The tile's cache entry, converted on first use, or null for a blank tile.
// Stores the tile's colour maps for the pixel loops (and for the hires
// writers, which read UnclippedColourMap); a blank tile leaves them alone.
inline const uint8_t *FetchTile(uint32_t tileWord)
{
    const TileFetchState &f = TileFetch;
    uint32_t name = tileWord & 0x3FF;
    uint32_t address = (name << f.TileBytesLog2) + f.TileBase;
    if (tileWord & 0x100)
        address += f.UpperNameOffset;
    address &= 0xFFFF;
    uint32_t index = address >> f.TileBytesLog2;
    bool flip = tileWord & 0x4000;
    uint8_t *flags = flip ? f.FlipCacheFlags : f.CacheFlags;
    uint8_t *entry = (flip ? f.FlipCache : f.Cache) + index * 64;
    if (flags[index] == TileNotConverted)
        flags[index] = (flip ? f.FlipConverter : f.Converter)(entry, address, name);
    if (flags[index] == TileBlank)
        return nullptr;
    const uint16_t *map =
        f.DirectColour ? DirectColourMaps[(tileWord >> 10) & 7]
                       : IPPU.ScreenColours + ((tileWord >> f.PaletteFieldShift) & f.PaletteFieldMask) + f.PaletteBase;
    GFX.UnclippedColourMap = map;
    GFX.ColourMap = GFX.ClipToBlack ? BlackColourMap : map;
    return entry;
}

// One opaque pixel p of tile column (or block position) `column`, on the line
// whose column 0 lies at `line`.
template <PixelLayout L, ColourMathOp Op, bool ClipToBlack, bool Inside = false>
[[gnu::always_inline]] inline void PutPixel(const PixelTarget &t, uint32_t line, uint32_t rowPos, uint32_t column,
                                            uint8_t p)
{
    if constexpr (IsHires(L)) {
        CrvHiresPixel<Op, ClipToBlack, Inside>(t, column, 1, line, rowPos, p, t.Test, t.Write);
    } else {
        // Double width: the even column decides and both take the colour.
        constexpr uint32_t step = IsDoubleWidth(L) ? 2 : 1;
        CrvPutPixel<IsDoubleWidth(L), Op, ClipToBlack>(t, line + step * column, t.Map[p], t.Test, t.Write);
    }
}

// The one-pixel writers of the halving operations: the per-pixel step for
// one pixel, with the depths given and the clip state read per call. The
// clipped drawers run the same step inline, with the target and the clip
// state read once per call.
template <PixelLayout L, ColourMathOp Op>
inline void WriteMathPixel(uint32_t column, uint8_t pixel, uint32_t offset, uint8_t test, uint8_t write)
{
    if (!pixel)
        return;
    PixelTarget t = CrvCurrentPixelTarget();
    t.Test = test;
    t.Write = write;
    if (GFX.ClipToBlack)
        PutPixel<L, Op, true>(t, offset, 0, column, pixel);
    else
        PutPixel<L, Op, false>(t, offset, 0, column, pixel);
}

// Columns first .. end - 1 of `lines` tile rows, starting at entry byte
// rowByte and moving one (interlaced: two) rows per line. Whole: all eight
// columns, known when compiling, so that the column loop unrolls.
template <PixelLayout L, ColourMathOp Op, bool ClipToBlack, bool HFlip, bool VFlip, bool Whole, bool Inside = false>
inline void DrawRows(const PixelTarget &t, const uint8_t *entry, int32_t rowByte, uint32_t offset, uint32_t stride,
                     uint32_t rowPos, int32_t lines, uint32_t first, uint32_t end)
{
    constexpr int32_t rowStep = VFlip ? -kRowBytes<L> : kRowBytes<L>;
    if constexpr (Whole) {
        first = 0;
        end = 8;
    }
    for (int32_t l = 0; l < lines; l++, rowByte += rowStep, offset += stride) {
        const uint8_t *row = entry + rowByte;
        for (uint32_t c = first; c < end; c++) {
            uint8_t p = HFlip ? row[7 - c] : row[c];
            if (p)
                PutPixel<L, Op, ClipToBlack, Inside>(t, offset, rowPos, c, p);
        }
    }
}

// A whole hires tile whose pairs lie inside the buffer row: x = rowPos + 2c
// for c in 0-7 is neither 0 nor the row's last pair (nor past it), the same
// on every line of the tile (each starts a stride further on).
template <PixelLayout L>
inline bool HiresTileInside(uint32_t rowPos)
{
    return IsHires(L) && rowPos > 0 && rowPos + 14 < GFX.RowPixels - 2;
}

// Block positions width - 1 down to 0 on each line, all of pixel p.
template <PixelLayout L, ColourMathOp Op, bool ClipToBlack>
inline void FillBlock(const PixelTarget &t, uint8_t p, uint32_t offset, uint32_t stride, uint32_t rowPos, int32_t width,
                      int32_t lines)
{
    for (int32_t l = 0; l < lines; l++, offset += stride)
        for (int32_t n = width - 1; n >= 0; n--)
            PutPixel<L, Op, ClipToBlack>(t, offset, rowPos, static_cast<uint32_t>(n), p);
}

// Runs f with the clip-to-black state as a constant. MathNone outside the
// hires layouts draws the same either way (its colour map is already black).
template <PixelLayout L, ColourMathOp Op, typename F>
inline void WithClip(F &&f)
{
    if constexpr (Op != MathNone || IsHires(L)) {
        if (GFX.ClipToBlack)
            f(std::true_type{});
        else
            f(std::false_type{});
    } else {
        f(std::false_type{});
    }
}

// Runs f with the tile word's horizontal (bit 14) and vertical (bit 15)
// flips as constants.
template <typename F>
inline void WithFlips(uint32_t tileWord, F &&f)
{
    switch ((tileWord >> 14) & 3) {
    case 0: f(std::false_type{}, std::false_type{}); break;
    case 1: f(std::true_type{}, std::false_type{}); break;
    case 2: f(std::false_type{}, std::true_type{}); break;
    default: f(std::true_type{}, std::true_type{}); break;
    }
}

template <PixelLayout L>
inline uint32_t RowPosition(uint32_t offset)
{
    if constexpr (IsHires(L))
        return offset % GFX.RowPixels;
    else
        return 0;
}

// Apart is a separate instantiation for the clipped members of the halving
// operations outside the hires layouts: sharing one with the whole-tile
// member makes the compiler give up specialising that one for eight columns.
// Whole: the columns are 0 to 7 (first and end are not read).
template <PixelLayout L, ColourMathOp Op, bool Apart, bool Whole = false>
inline void DrawColumns(uint32_t tileWord, uint32_t offset, uint32_t first, uint32_t end, uint32_t rowOffset,
                        int32_t lines, const uint8_t *entry)
{
    PixelTarget t = CrvCurrentPixelTarget();
    uint32_t rowPos = RowPosition<L>(offset);
    uint32_t stride = GFX.LineStride;
    int32_t base = static_cast<int32_t>(FirstRowByte<L>(rowOffset));
    WithFlips(tileWord, [&](auto h, auto v) {
        int32_t start = decltype(v)::value ? 56 - base : base;
        WithClip<L, Op>([&](auto k) {
            constexpr bool clip = decltype(k)::value, hflip = decltype(h)::value, vflip = decltype(v)::value;
            if constexpr (Whole && IsHires(L)) {
                if (HiresTileInside<L>(rowPos)) {
                    DrawRows<L, Op, clip, hflip, vflip, true, true>(t, entry, start, offset, stride, rowPos, lines, 0,
                                                                    8);
                    return;
                }
            }
            DrawRows<L, Op, clip, hflip, vflip, Whole>(t, entry, start, offset, stride, rowPos, lines, first, end);
        });
    });
}

}  // namespace tile_drawing

template <PixelLayout L, ColourMathOp Op>
void TileDrawerSet<L, Op>::Tile(uint32_t TileWord, uint32_t Offset, uint32_t RowOffset, uint32_t LineCount)
{
    using namespace tile_drawing;
    const uint8_t *entry = FetchTile(TileWord);
    if (!entry)
        return;
    int32_t lines = static_cast<int32_t>(LineCount);
    if (lines <= 0)
        return;
    DrawColumns<L, Op, false, true>(TileWord, Offset, 0, 8, RowOffset, lines, entry);
}

template <PixelLayout L, ColourMathOp Op>
void TileDrawerSet<L, Op>::ClippedTile(uint32_t TileWord, uint32_t Offset, uint32_t StartPixel, uint32_t Width,
                                       uint32_t RowOffset, uint32_t LineCount)
{
    using namespace tile_drawing;
    const uint8_t *entry = FetchTile(TileWord);
    if (!entry)
        return;
    int32_t lines = static_cast<int32_t>(LineCount);
    if (lines <= 0 || StartPixel > 7)
        return;
    uint32_t end = StartPixel + std::min<uint32_t>(Width, 8 - StartPixel);
    DrawColumns<L, Op, kHalvesOnLayer<Op> && !IsHires(L)>(TileWord, Offset, StartPixel, end, RowOffset, lines, entry);
}

template <PixelLayout L, ColourMathOp Op>
void TileDrawerSet<L, Op>::MosaicPixel(uint32_t TileWord, uint32_t Offset, uint32_t RowOffset, uint32_t StartPixel,
                                       uint32_t Width, uint32_t LineCount)
{
    using namespace tile_drawing;
    const uint8_t *entry = FetchTile(TileWord);
    if (!entry)
        return;
    uint32_t column = (TileWord & 0x4000) ? 7 - StartPixel : StartPixel;
    uint32_t rowByte = FirstRowByte<L>(RowOffset);
    if (TileWord & 0x8000)
        rowByte = 56 - rowByte;
    uint8_t p = entry[rowByte + column];
    int32_t width = static_cast<int32_t>(Width);
    int32_t lines = static_cast<int32_t>(LineCount);
    if (!p || lines <= 0 || width <= 0)
        return;
    PixelTarget t = CrvCurrentPixelTarget();
    uint32_t rowPos = RowPosition<L>(Offset);
    uint32_t stride = GFX.LineStride;
    WithClip<L, Op>([&](auto k) { FillBlock<L, Op, decltype(k)::value>(t, p, Offset, stride, rowPos, width, lines); });
}
