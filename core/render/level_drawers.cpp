// Drawers of a pass whose lines differ in brightness (the 256-wide layout
// only). Every line is drawn with the tables of the level it was latched
// with: its screen colours (LevelColours), direct-colour maps, fixed colour
// and capped sums. Exact because a line's pixels never read another line's,
// so each line comes out as a pass of its own level would draw it.
//
// The tile members fetch the tile once (its maps those of the pass's first
// level) and draw it a row at a time, each row through the same map of its
// own level: the map's index in its table of level 0 plus the level times
// the table's stride (256 screen colours, 2,048 direct colours, 0 for the
// black map). The backdrop members draw each run of one level through the
// normal member, with that level's colours, fixed colour and capped sums
// put in place.
#include <cstring>

#include "render/tile_drawer_templates.h"

namespace {

using namespace tile_drawing;

// The backdrop's tables of `level` in place.
void SelectLevel(uint32_t level)
{
    if (level == GFX.Level)
        return;
    GFX.Level = static_cast<uint8_t>(level);
    GFX.Colours = LevelColours[level];
    GFX.FixedColour = GFX.LevelFixedColours[level];
    std::memcpy(CappedAddTable, BrightnessLevelSets.capped[level], sizeof CappedAddTable);
}

template <ColourMathOp Op>
constexpr bool kCapped = Op == MathAddCapped || Op == MathAddHalfCapped;

// The fixed-colour palettes of each level, as FixedMathColours holds them
// for the normal members (so that the rows of several levels do not remake
// each other's chunks).
uint16_t LevelMappedSource[16][256];
uint16_t LevelMappedColours[16][256];
uint32_t LevelMappedKey[16][16];

// Chunk n of the fixed-colour palettes of every level of the pass checked
// (and made where stale) as MappedFixedPalette does. Neither the levels'
// colours, their fixed colours nor the operation change within a pass, so
// a chunk checked once in the pass stays good for the rest of it.
template <ColourMathOp Op>
[[gnu::noinline]] void CheckLevelChunk(uint32_t n)
{
    const uint32_t chunk = n * 16;
    for (uint32_t levels = GFX.PassLevels; levels; levels &= levels - 1) {
        const uint32_t b = static_cast<uint32_t>(__builtin_ctz(levels));
        const uint32_t fixed = GFX.LevelFixedColours[b] & 0xFFFF;
        const uint32_t key = fixed | (static_cast<uint32_t>(Op) << 16) | (1u << 24);
        const uint16_t *source = LevelColours[b] + chunk;
        if (LevelMappedKey[b][n] == key && SameColours(LevelMappedSource[b] + chunk, source))
            continue;
        for (uint32_t i = 0; i < 16; i++) {
            LevelMappedSource[b][chunk + i] = source[i];
            LevelMappedColours[b][chunk + i] = static_cast<uint16_t>(CrvColourHalfForm<Op>(source[i], fixed));
        }
        LevelMappedKey[b][n] = key;
    }
    GFX.LevelChunksChecked = static_cast<uint16_t>(GFX.LevelChunksChecked | (1u << n));
}

// What a tile call needs to find FetchTile's map at the level of each of
// its rows.
struct LevelMaps {
    const uint8_t *Level;  // the level of each row
    const uint16_t *Base;  // the map at level 0
    int32_t Step;          // elements from one level's map to the next's
    // A palette of the screen colours that a fixed-colour-only operation
    // maps (as WithPaletteOp does): its offset, else 256; then Base is its
    // palette at level 0 in LevelMappedColours.
    uint32_t Mapped;
};

template <ColourMathOp Op>
inline LevelMaps CurrentLevelMaps(uint32_t offset)
{
    LevelMaps m;
    // A sprite column may start 7 pixels left of its line; the stride is a
    // power of two.
    m.Level = LineLevel + ((offset + 8) >> __builtin_ctz(GFX.LineStride));
    const uint16_t *map = GFX.ColourMap;
    m.Mapped = 256;
    // Offset in the screen colours; out of range (as unsigned) for the
    // other maps.
    const uint32_t o =
        static_cast<uint32_t>((reinterpret_cast<uintptr_t>(map) - reinterpret_cast<uintptr_t>(IPPU.ScreenColours)) / 2);
    if (o >= 256) [[unlikely]] {
        const bool black = map == BlackColourMap;
        m.Base = black ? map : BrightnessLevelSets.direct[0][0] + (map - DirectColourMaps[0]);
        m.Step = black ? 0 : 8 * 256;
    } else {
        m.Base = LevelColours[0] + o;
        m.Step = 256;
        if constexpr (kFixedColourOnly<Op>) {
            const uint32_t log2 = TileFetch.TileBytesLog2;
            if ((log2 == 4 || log2 == 5) && (o & 15) + (log2 == 4 ? 4 : 16) <= 16) {
                m.Mapped = o;
                m.Base = LevelMappedColours[0] + o;
                if (!(GFX.LevelChunksChecked & (1u << (o >> 4)))) [[unlikely]]
                    CheckLevelChunk<Op>(o >> 4);
            }
        }
    }
    return m;
}

// The target of a row of level b: its map, fixed colour and capped sums.
template <ColourMathOp Op, bool Mapped>
inline PixelTarget LevelTarget(const PixelTarget &t, const LevelMaps &m, uint32_t b)
{
    PixelTarget r = t;
    if constexpr (Mapped) {
        r.Map = m.Base + b * 256;
    } else {
        r.Map = m.Base + b * m.Step;
        if constexpr (Op != MathNone)
            r.Fixed = GFX.LevelFixedColours[b] & 0xFFFF;
        if constexpr (kCapped<Op>)
            std::memcpy(CappedAddTable, BrightnessLevelSets.capped[b], sizeof CappedAddTable);
    }
    return r;
}

// Runs draw(target, operation, clip, mapped) with the call's target and the
// constants its rows are drawn with; the capped sums of GFX.Level are back
// in place afterwards.
template <ColourMathOp Op, typename Draw>
inline void WithLevelRows(const LevelMaps &m, Draw draw)
{
    const PixelTarget t = CrvCurrentPixelTarget();
    if (m.Mapped < 256) {
        draw(t, std::integral_constant<ColourMathOp, MathNone>{}, std::false_type{}, std::true_type{});
        return;
    }
    WithClip<LayoutNormal, Op>(
        [&](auto clip) { draw(t, std::integral_constant<ColourMathOp, Op>{}, clip, std::false_type{}); });
    if constexpr (kCapped<Op>)
        std::memcpy(CappedAddTable, BrightnessLevelSets.capped[GFX.Level], sizeof CappedAddTable);
}

template <ColourMathOp Op>
struct LevelDrawerSet {
    static void Tile(uint32_t TileWord, uint32_t Offset, uint32_t RowOffset, uint32_t LineCount)
    {
        const uint8_t *entry = FetchTile(TileWord);
        const int32_t lines = static_cast<int32_t>(LineCount);
        if (!entry || lines <= 0)
            return;
        const bool vflip = TileWord & 0x8000, hflip = TileWord & 0x4000;
        const int32_t start = vflip ? 56 - static_cast<int32_t>(RowOffset) : static_cast<int32_t>(RowOffset);
        const int32_t step = vflip ? -8 : 8;
        const LevelMaps m = CurrentLevelMaps<Op>(Offset);
        WithLevelRows<Op>(m, [&](const PixelTarget &t, auto op, auto clip, auto mapped) {
            constexpr ColourMathOp o = decltype(op)::value;
            constexpr bool k = decltype(clip)::value;
            // One row (a sprite's): its level's target once.
            if (lines == 1) {
                const PixelTarget r = LevelTarget<Op, decltype(mapped)::value>(t, m, m.Level[0]);
                DrawWholeRows<LayoutNormal, o, k, false>(r, entry, start, step, hflip, Offset, 0, 0, 1);
                return;
            }
            // The row target works from a copy, which no store of the loop can alias.
            auto row = [maps = m](const PixelTarget &r, int32_t l) {
                return LevelTarget<Op, decltype(mapped)::value>(r, maps, maps.Level[l]);
            };
            DrawWholeRows<LayoutNormal, o, k, false>(t, entry, start, step, hflip, Offset, GFX.LineStride, 0, lines,
                                                     row);
        });
    }

    static void ClippedTile(uint32_t TileWord, uint32_t Offset, uint32_t StartPixel, uint32_t Width, uint32_t RowOffset,
                            uint32_t LineCount)
    {
        const uint8_t *entry = FetchTile(TileWord);
        const int32_t lines = static_cast<int32_t>(LineCount);
        if (!entry || lines <= 0 || StartPixel > 7)
            return;
        const uint32_t end = StartPixel + std::min<uint32_t>(Width, 8 - StartPixel);
        const int32_t base = static_cast<int32_t>(RowOffset);
        const uint32_t stride = GFX.LineStride;
        const LevelMaps m = CurrentLevelMaps<Op>(Offset);
        WithFlips(TileWord, [&](auto h, auto v) {
            constexpr bool hflip = decltype(h)::value, vflip = decltype(v)::value;
            const int32_t start = vflip ? 56 - base : base;
            const int32_t step = vflip ? -8 : 8;
            WithLevelRows<Op>(m, [&](const PixelTarget &t, auto op, auto clip, auto mapped) {
                for (int32_t l = 0; l < lines; l++) {
                    const PixelTarget r = LevelTarget<Op, decltype(mapped)::value>(t, m, m.Level[l]);
                    DrawRows<LayoutNormal, decltype(op)::value, decltype(clip)::value, hflip, vflip>(
                        r, entry, start + l * step, Offset + static_cast<uint32_t>(l) * stride, 0, 0, 1, StartPixel,
                        end);
                }
            });
        });
    }

    // A mosaic block's lines all show one tile row.
    static void MosaicPixel(uint32_t TileWord, uint32_t Offset, uint32_t RowOffset, uint32_t StartPixel, uint32_t Width,
                            uint32_t LineCount)
    {
        const uint8_t *entry = FetchTile(TileWord);
        if (!entry)
            return;
        const uint32_t column = (TileWord & 0x4000) ? 7 - StartPixel : StartPixel;
        const uint32_t rowByte = (TileWord & 0x8000) ? 56 - RowOffset : RowOffset;
        const uint8_t p = entry[rowByte + column];
        const int32_t width = static_cast<int32_t>(Width), lines = static_cast<int32_t>(LineCount);
        if (!p || lines <= 0 || width <= 0)
            return;
        const uint32_t stride = GFX.LineStride;
        const LevelMaps m = CurrentLevelMaps<Op>(Offset);
        WithLevelRows<Op>(m, [&](const PixelTarget &t, auto op, auto clip, auto mapped) {
            for (int32_t l = 0; l < lines; l++) {
                const PixelTarget r = LevelTarget<Op, decltype(mapped)::value>(t, m, m.Level[l]);
                FillBlock<LayoutNormal, decltype(op)::value, decltype(clip)::value>(
                    r, p, Offset + static_cast<uint32_t>(l) * stride, 0, 0, width, 1);
            }
        });
    }

    // The backdrop drawers walk FirstLine .. LastLine themselves.
    static void Backdrop(uint32_t Offset, uint32_t Left, uint32_t Right)
    {
        const uint32_t first = GFX.FirstLine, last = GFX.LastLine;
        for (uint32_t y = first; y <= last;) {
            uint32_t end = y;
            while (end < last && LineLevel[end + 1] == LineLevel[y])
                end++;
            SelectLevel(LineLevel[y]);
            GFX.FirstLine = y;
            GFX.LastLine = end;
            NormalBackdropDrawers[Op](Offset + (y - first) * GFX.LineStride, Left, Right);
            y = end + 1;
        }
        GFX.FirstLine = first;
        GFX.LastLine = last;
    }
};

}  // namespace

#define CRV_LEVEL_TABLE(kind)                                                                                         \
    {                                                                                                                 \
        LevelDrawerSet<MathNone>::kind, LevelDrawerSet<MathAdd>::kind, LevelDrawerSet<MathAddFixedHalf>::kind,        \
            LevelDrawerSet<MathAddHalf>::kind, LevelDrawerSet<MathSub>::kind, LevelDrawerSet<MathSubFixedHalf>::kind, \
            LevelDrawerSet<MathSubHalf>::kind, LevelDrawerSet<MathAddCapped>::kind,                                   \
            LevelDrawerSet<MathAddHalfCapped>::kind                                                                   \
    }

const CrvTileDrawer LevelTileDrawers[9] = CRV_LEVEL_TABLE(Tile);
const CrvClippedTileDrawer LevelClippedTileDrawers[9] = CRV_LEVEL_TABLE(ClippedTile);
const CrvMosaicPixelDrawer LevelMosaicPixelDrawers[9] = CRV_LEVEL_TABLE(MosaicPixel);
const CrvBackdropDrawer LevelBackdropDrawers[9] = CRV_LEVEL_TABLE(Backdrop);

#undef CRV_LEVEL_TABLE
