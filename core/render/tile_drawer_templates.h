// The tile drawer family, written once over layout x operation. Each member
// fetches its tile through the cache, picks the colour maps, then runs a
// pixel loop specialised for the flips and the span's clip-to-black state,
// so no pixel tests the layout, the operation, the flips or the clipping.
// Included only by the per-layout files that instantiate the members.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
[[gnu::always_inline]] inline const uint8_t *FetchTile(uint32_t tileWord)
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

// The writes of PutPixel alone, for a pixel whose depth test passed.
template <PixelLayout L, ColourMathOp Op, bool ClipToBlack, bool Inside = false>
[[gnu::always_inline]] inline void StorePixel(const PixelTarget &t, uint32_t line, uint32_t rowPos, uint32_t column,
                                              uint8_t p)
{
    if constexpr (IsHires(L)) {
        CrvStoreHiresPixel<Op, ClipToBlack, Inside>(t, column, line, rowPos, p, t.Write);
    } else {
        constexpr uint32_t step = IsDoubleWidth(L) ? 2 : 1;
        CrvStorePixel<IsDoubleWidth(L), Op, ClipToBlack>(t, line + step * column, t.Map[p], t.Write);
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
// rowByte and moving one (interlaced: two) rows per line, pixel by pixel:
// clipped tiles, and the plain form of the whole-tile rows below.
template <PixelLayout L, ColourMathOp Op, bool ClipToBlack, bool HFlip, bool VFlip>
inline void DrawRows(const PixelTarget &t, const uint8_t *entry, int32_t rowByte, uint32_t offset, uint32_t stride,
                     uint32_t rowPos, int32_t lines, uint32_t first, uint32_t end)
{
    constexpr int32_t rowStep = VFlip ? -kRowBytes<L> : kRowBytes<L>;
    for (int32_t l = 0; l < lines; l++, rowByte += rowStep, offset += stride) {
        const uint8_t *row = entry + rowByte;
        for (uint32_t c = first; c < end; c++) {
            uint8_t p = HFlip ? row[7 - c] : row[c];
            if (p)
                PutPixel<L, Op, ClipToBlack>(t, offset, rowPos, c, p);
        }
    }
}

// Bit c set where byte c of a tile row's pixels is opaque.
inline uint32_t OpaqueColumns(uint64_t pixels)
{
#if defined(__SSE2__)
    const __m128i p = _mm_cvtsi64_si128(static_cast<long long>(pixels));
    return ~static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(p, _mm_setzero_si128()))) & 0xFF;
#else
    uint32_t opaque = 0;
    for (uint32_t c = 0; c < 8; c++)
        opaque |= ((pixels >> (8 * c)) & 0xFF ? 1u : 0u) << c;
    return opaque;
#endif
}

// Bit c set where the depth test passes for column c of a whole tile row,
// read from the depth bytes at `depth`: one per column, or the even byte of
// each pair in the two-element layouts. Test is above 0.
template <PixelLayout L>
inline uint32_t ColumnsBelow(const uint8_t *depth, uint8_t test)
{
    constexpr bool pairs = IsHires(L) || IsDoubleWidth(L);
#if defined(__SSE2__)
    __m128i d;
    if constexpr (pairs) {
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i *>(depth));
        const __m128i even = _mm_and_si128(w, _mm_set1_epi16(0x00FF));
        d = _mm_packus_epi16(even, even);
    } else {
        d = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(depth));
    }
    // d < test where min(d, test - 1) is d.
    const __m128i limit = _mm_set1_epi8(static_cast<char>(test - 1));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(d, limit), d))) & 0xFF;
#else
    uint32_t below = 0;
    for (uint32_t c = 0; c < 8; c++)
        below |= (depth[pairs ? 2 * c : c] < test ? 1u : 0u) << c;
    return below;
#endif
}

// DrawRows for whole tiles, a row at a time: the columns to draw (opaque
// pixel, depth test passed) are found for all eight at once from the row's
// pixel and depth bytes, and only those are stored; a row that draws all
// eight is stored unrolled. Exact because no column's test reads a depth
// byte another column writes (each writes only its own element or pair), so
// testing all before storing any tests what the per-pixel loop tests. The
// flips cost one byte swap and the row step, so they stay run-time values.
// The target is a copy of the caller's: no store of the loop can alias it,
// so its fields stay in registers. rowTarget(t, l) gives the target of row
// l (the same one, but for the drawers of mixed brightness); it is asked
// only for rows with an opaque pixel.
struct SameTarget {
    const PixelTarget &operator()(const PixelTarget &t, int32_t) const { return t; }
};

template <PixelLayout L, ColourMathOp Op, bool ClipToBlack, bool Inside, typename RowTarget = SameTarget>
inline void DrawWholeRows(const PixelTarget target, const uint8_t *entry, int32_t rowByte, int32_t rowStep, bool hflip,
                          uint32_t offset, uint32_t stride, uint32_t rowPos, int32_t lines, RowTarget rowTarget = {})
{
    const PixelTarget t0 = target;
    // No depth is below a test of 0.
    if (t0.Test == 0)
        return;
    for (int32_t l = 0; l < lines; l++, rowByte += rowStep, offset += stride) {
        // Byte c: the pixel of column c.
        uint64_t pixels;
        std::memcpy(&pixels, entry + rowByte, 8);
        if (hflip)
            pixels = __builtin_bswap64(pixels);
        if (pixels == 0)
            continue;
        decltype(auto) t = rowTarget(t0, l);
        uint32_t draw = OpaqueColumns(pixels) & ColumnsBelow<L>(t.Depth + offset, t.Test);
        if (draw == 0xFF) {
#pragma GCC unroll 8
            for (uint32_t c = 0; c < 8; c++)
                StorePixel<L, Op, ClipToBlack, Inside>(t, offset, rowPos, c, static_cast<uint8_t>(pixels >> (8 * c)));
            continue;
        }
        for (; draw; draw &= draw - 1) {
            const uint32_t c = static_cast<uint32_t>(__builtin_ctz(draw));
            StorePixel<L, Op, ClipToBlack, Inside>(t, offset, rowPos, c, static_cast<uint8_t>(pixels >> (8 * c)));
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
template <PixelLayout L, ColourMathOp Op, bool Apart>
inline void DrawColumns(const PixelTarget &t, uint32_t tileWord, uint32_t offset, uint32_t first, uint32_t end,
                        uint32_t rowOffset, int32_t lines, const uint8_t *entry)
{
    uint32_t rowPos = RowPosition<L>(offset);
    uint32_t stride = GFX.LineStride;
    int32_t base = static_cast<int32_t>(FirstRowByte<L>(rowOffset));
    WithFlips(tileWord, [&](auto h, auto v) {
        int32_t start = decltype(v)::value ? 56 - base : base;
        WithClip<L, Op>([&](auto k) {
            constexpr bool clip = decltype(k)::value, hflip = decltype(h)::value, vflip = decltype(v)::value;
            DrawRows<L, Op, clip, hflip, vflip>(t, entry, start, offset, stride, rowPos, lines, first, end);
        });
    });
}

// A whole tile: columns 0 to 7.
template <PixelLayout L, ColourMathOp Op>
[[gnu::always_inline]] inline void DrawWholeTile(const PixelTarget &t, uint32_t tileWord, uint32_t offset,
                                                 uint32_t rowOffset, int32_t lines, const uint8_t *entry)
{
    const uint32_t rowPos = RowPosition<L>(offset);
    const uint32_t stride = GFX.LineStride;
    const int32_t base = static_cast<int32_t>(FirstRowByte<L>(rowOffset));
    const bool vflip = tileWord & 0x8000, hflip = tileWord & 0x4000;
    const int32_t start = vflip ? 56 - base : base;
    const int32_t step = vflip ? -kRowBytes<L> : kRowBytes<L>;
    const bool inside = HiresTileInside<L>(rowPos);
    WithClip<L, Op>([&](auto k) {
        constexpr bool clip = decltype(k)::value;
        if (inside)
            DrawWholeRows<L, Op, clip, IsHires(L)>(t, entry, start, step, hflip, offset, stride, rowPos, lines);
        else
            DrawWholeRows<L, Op, clip, false>(t, entry, start, step, hflip, offset, stride, rowPos, lines);
    });
}

// Palette colours combined with the fixed colour, sixteen to a chunk, for
// the operations that read nothing else. A chunk is kept while the fixed
// colour, the operation and the sixteen colours it was made from are
// unchanged (compared on use, so no writer of the colours needs to know).
struct FixedMathPalette {
    uint16_t Source[256];
    uint16_t Mapped[256];
    uint32_t Key[16];  // fixed colour, operation and a made bit; 0: never made
};
inline FixedMathPalette FixedMathColours;

// Whether sixteen colours are the same.
inline bool SameColours(const uint16_t *a, const uint16_t *b)
{
    uint64_t x[4], y[4];
    std::memcpy(x, a, 32);
    std::memcpy(y, b, 32);
    return ((x[0] ^ y[0]) | (x[1] ^ y[1]) | (x[2] ^ y[2]) | (x[3] ^ y[3])) == 0;
}

template <ColourMathOp Op>
[[gnu::noinline]] inline void MakeFixedMathChunk(FixedMathPalette &m, const uint16_t *colours, uint32_t chunk,
                                                 uint32_t fixed, uint32_t key)
{
    const uint16_t *source = colours + chunk;
    for (uint32_t i = 0; i < 16; i++) {
        m.Source[chunk + i] = source[i];
        m.Mapped[chunk + i] = static_cast<uint16_t>(CrvColourHalfForm<Op>(source[i], fixed));
    }
    m.Key[chunk >> 4] = key;
}

// The palette `map` combined with `fixed` by Op, or null where it is not one
// chunk of the screen colours (8-bit tiles, direct colour, the black map).
template <ColourMathOp Op>
[[gnu::always_inline]] inline const uint16_t *MappedFixedPalette(const uint16_t *map, uint32_t fixed)
{
    // Offset of the palette in the screen colours; out of range (as unsigned)
    // for the other maps.
    const uint16_t *colours = IPPU.ScreenColours;
    const uintptr_t o = (reinterpret_cast<uintptr_t>(map) - reinterpret_cast<uintptr_t>(colours)) / 2;
    const uint32_t log2 = TileFetch.TileBytesLog2;
    if (o >= 256 || (log2 != 4 && log2 != 5) || (o & 15) + (log2 == 4 ? 4 : 16) > 16)
        return nullptr;
    FixedMathPalette &m = FixedMathColours;
    const uint32_t chunk = static_cast<uint32_t>(o) & ~15u;
    const uint32_t key = fixed | (static_cast<uint32_t>(Op) << 16) | (1u << 24);
    const uint16_t *source = colours + chunk;
    if (m.Key[chunk >> 4] != key || !SameColours(m.Source + chunk, source)) [[unlikely]]
        MakeFixedMathChunk<Op>(m, colours, chunk, fixed, key);
    return m.Mapped + o;
}

// Runs f(target, operation) with the call's target. Outside clip-to-black
// and the hires layouts a fixed-colour-only operation makes each colour one
// result, the same at every pixel: f then draws MathNone through the mapped
// palette, the same values the operation would work out per pixel.
template <PixelLayout L, ColourMathOp Op, typename F>
[[gnu::always_inline]] inline void WithPaletteOp(F &&f)
{
    PixelTarget t = CrvCurrentPixelTarget();
    if constexpr (kFixedColourOnly<Op> && !IsHires(L)) {
        if (!GFX.ClipToBlack) {
            if (const uint16_t *mapped = MappedFixedPalette<Op>(t.Map, t.Fixed)) {
                t.Map = mapped;
                f(t, std::integral_constant<ColourMathOp, MathNone>{});
                return;
            }
        }
    }
    f(t, std::integral_constant<ColourMathOp, Op>{});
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
    WithPaletteOp<L, Op>([&](const PixelTarget &t, auto op) {
        DrawWholeTile<L, decltype(op)::value>(t, TileWord, Offset, RowOffset, lines, entry);
    });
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
    WithPaletteOp<L, Op>([&](const PixelTarget &t, auto op) {
        constexpr ColourMathOp o = decltype(op)::value;
        DrawColumns<L, o, kHalvesOnLayer<o> && !IsHires(L)>(t, TileWord, Offset, StartPixel, end, RowOffset, lines,
                                                            entry);
    });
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
    uint32_t rowPos = RowPosition<L>(Offset);
    uint32_t stride = GFX.LineStride;
    WithPaletteOp<L, Op>([&](const PixelTarget &t, auto op) {
        constexpr ColourMathOp o = decltype(op)::value;
        WithClip<L, o>(
            [&](auto k) { FillBlock<L, o, decltype(k)::value>(t, p, Offset, stride, rowPos, width, lines); });
    });
}
