// Backdrop drawers: after the layers of a pass, every pixel no layer covered
// (depth byte 0) takes the backdrop colour, combined by the span's
// colour-math operation. One member per layout and operation, so the fill
// loops test nothing but the depth byte.
#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "bridge/core_settings.h"
#include "ppu/colour_tables.h"
#include "ppu/graphics_state.h"
#include "ppu/ppu_state.h"
#include "render/drawers.h"
#include "render/hires_writers.h"
#include "render/pixel_target.h"

namespace {

// Entry 0 holds the override colour while one is set; the rest stay black so
// that a later drawer reading the map finds no stale colours.
uint16_t OverrideColourMap[256];

// Points the colour maps at the backdrop colour of this call: the override
// wins over clip-to-black.
void SelectBackdropMaps()
{
    GFX.UnclippedColourMap = GFX.Colours;
    if (CoreSettings.BackdropOverride) {
        OverrideColourMap[0] = CoreSettings.BackdropOverride;
        GFX.ColourMap = OverrideColourMap;
    } else {
        GFX.ColourMap = GFX.ClipToBlack ? BlackColourMap : GFX.Colours;
    }
}

template <PixelLayout L, ColourMathOp Op, bool ClipToBlack>
void FillBackdrop(uint32_t offset, uint32_t left, uint32_t right)
{
    const PixelTarget t = CrvCurrentPixelTarget();
    const uint32_t c = t.Map[0];
    const uint32_t rowPos = offset % t.RowPixels;
    for (uint32_t y = GFX.FirstLine; y <= GFX.LastLine; y++, offset += GFX.LineStride) {
        for (uint32_t x = left; x < right; x++) {
            if constexpr (L == LayoutHires) {
                CrvHiresPixel<Op, ClipToBlack>(t, x, 1, offset, rowPos, 0, 1, 1);
            } else {
                // Depth 1 is drawn only where no layer drew (depth 0).
                constexpr bool dw = L == LayoutDoubleWidth;
                CrvPutPixel<dw, Op, ClipToBlack>(t, offset + (dw ? 2 : 1) * x, c, 1, 1);
            }
        }
    }
}

// Operations whose result does not read the sub screen: the backdrop has
// one colour over the whole span.
template <ColourMathOp Op>
constexpr bool kUniformBackdrop = Op == MathNone || kFixedColourOnly<Op>;

#if defined(__SSE2__)
constexpr uint32_t kUniformGroup = 16;

// The sixteen elements at pos where no layer drew (depth byte 0; in pairs
// the even one decides for both) take colour v and depth 1, as the pixel
// writes of a one-colour backdrop store them; the others keep theirs.
template <bool DoubleWidth>
inline void FillUncovered(const PixelTarget &t, uint32_t pos, uint16_t v)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i *depth = reinterpret_cast<__m128i *>(t.Depth + pos);
    const __m128i d = _mm_loadu_si128(depth);
    // Per depth byte, all ones where its element is filled.
    const __m128i m =
        DoubleWidth ? _mm_cmpeq_epi16(_mm_and_si128(d, _mm_set1_epi16(0x00FF)), zero) : _mm_cmpeq_epi8(d, zero);
    const int filled = _mm_movemask_epi8(m);
    if (filled == 0)
        return;
    const __m128i colour = _mm_set1_epi16(static_cast<int16_t>(v));
    __m128i *screen = reinterpret_cast<__m128i *>(t.Screen + pos);
    if (filled == 0xFFFF) {
        _mm_storeu_si128(depth, _mm_set1_epi8(1));
        _mm_storeu_si128(screen, colour);
        _mm_storeu_si128(screen + 1, colour);
        return;
    }
    auto blend = [](__m128i mask, __m128i old, __m128i fresh) {
        return _mm_or_si128(_mm_andnot_si128(mask, old), _mm_and_si128(mask, fresh));
    };
    _mm_storeu_si128(depth, blend(m, d, _mm_set1_epi8(1)));
    _mm_storeu_si128(screen, blend(_mm_unpacklo_epi8(m, m), _mm_loadu_si128(screen), colour));
    _mm_storeu_si128(screen + 1, blend(_mm_unpackhi_epi8(m, m), _mm_loadu_si128(screen + 1), colour));
}
#else
constexpr uint32_t kUniformGroup = 8;

// The eight elements at pos where no layer drew (depth byte 0; in pairs the
// even one decides for both) take colour v and depth 1, as the pixel writes
// of a one-colour backdrop store them: all eight at once where no layer drew
// any, none where all eight bytes are taken.
template <bool DoubleWidth>
inline void FillUncovered(const PixelTarget &t, uint32_t pos, uint16_t v)
{
    uint64_t depths;
    std::memcpy(&depths, t.Depth + pos, 8);
    if (depths == 0) {
        const uint64_t v4 = v * 0x0001000100010001ull, ones = 0x0101010101010101ull;
        std::memcpy(t.Screen + pos, &v4, 8);
        std::memcpy(t.Screen + pos + 4, &v4, 8);
        std::memcpy(t.Depth + pos, &ones, 8);
    } else if (CrvHasZeroByte(depths)) {
        for (uint32_t k = 0; k < 8; k += DoubleWidth ? 2 : 1)
            CrvPutPixel<DoubleWidth, MathNone, false>(t, pos + k, v, 1, 1);
    }
}
#endif

// FillBackdrop for one colour in a layout of one element per column or a
// pair of them: the colour is worked out once, and the span is filled a
// group of elements at a time (FillUncovered). A span's last few pixels are
// written one by one.
template <PixelLayout L, ColourMathOp Op, bool ClipToBlack>
void FillUniformBackdrop(uint32_t offset, uint32_t left, uint32_t right)
{
    constexpr bool dw = L == LayoutDoubleWidth;
    constexpr uint32_t step = dw ? 2 : 1;
    const PixelTarget t = CrvCurrentPixelTarget();
    const uint32_t c = t.Map[0];
    const auto v = static_cast<uint16_t>(CrvColourMathPixel<Op, ClipToBlack>(c, t.Sub, t.SubDepth, 0, t.Fixed));
    for (uint32_t y = GFX.FirstLine; y <= GFX.LastLine; y++, offset += GFX.LineStride) {
        uint32_t pos = offset + step * left;
        const uint32_t end = offset + step * right;
        for (; pos + kUniformGroup <= end; pos += kUniformGroup)
            FillUncovered<dw>(t, pos, v);
        for (; pos < end; pos += step)
            CrvPutPixel<dw, Op, ClipToBlack>(t, pos, c, 1, 1);
    }
}

#if defined(__SSE2__)
constexpr bool kWidePlainPairs = true;

// The plain (MathNone) hires writes of the eight pairs at pos, none at a
// row's edge: an uncovered pair (even depth byte 0) takes the backdrop colour
// in its odd column, the sub screen (black while clipped) in the even column
// to its right and depth 1 in both of its depth bytes. The pairs write apart,
// so all eight are stored at once: columns pos + 1 to pos + 16 and depths pos
// to pos + 15.
template <bool ClipToBlack>
inline void FillPlainPairs(const PixelTarget &t, uint32_t pos)
{
    __m128i *depth = reinterpret_cast<__m128i *>(t.Depth + pos);
    const __m128i d = _mm_loadu_si128(depth);
    const __m128i m = _mm_cmpeq_epi16(_mm_and_si128(d, _mm_set1_epi16(0x00FF)), _mm_setzero_si128());
    if (_mm_movemask_epi8(m) == 0)
        return;
    auto blend = [](__m128i mask, __m128i old, __m128i fresh) {
        return _mm_or_si128(_mm_andnot_si128(mask, old), _mm_and_si128(mask, fresh));
    };
    _mm_storeu_si128(depth, blend(m, d, _mm_set1_epi8(1)));
    // Lanes 2k and 2k + 1 belong to pair k: its odd column and the even one after it.
    const __m128i colour = _mm_set1_epi32(t.Map[0]);
    __m128i *screen = reinterpret_cast<__m128i *>(t.Screen + pos + 1);
    for (int half = 0; half < 2; half++) {
        __m128i fill = colour;
        if constexpr (!ClipToBlack) {
            const __m128i sub = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t.Sub + pos + 1 + 8 * half));
            fill = _mm_or_si128(colour, _mm_and_si128(sub, _mm_set1_epi32(static_cast<int32_t>(0xFFFF0000u))));
        }
        const __m128i wide = half ? _mm_unpackhi_epi16(m, m) : _mm_unpacklo_epi16(m, m);
        _mm_storeu_si128(screen + half, blend(wide, _mm_loadu_si128(screen + half), fill));
    }
}
#else
constexpr bool kWidePlainPairs = false;
template <bool ClipToBlack>
inline void FillPlainPairs(const PixelTarget &, uint32_t)
{
}
#endif

// FillBackdrop for the hires layout: the pairs that neither start the
// buffer row nor end it (x = rowPos + 2 column is not 0, the row's last pair
// or past it) are written without those tests, and where the even depth
// bytes of four pairs are all taken, the four are passed over (without
// colour math, eight pairs at a time are filled at once). The pairs at the
// edges are written as FillBackdrop writes them.
template <ColourMathOp Op, bool ClipToBlack>
void FillHiresBackdrop(uint32_t offset, uint32_t left, uint32_t right)
{
    const PixelTarget t = CrvCurrentPixelTarget();
    const uint32_t rowPos = offset % t.RowPixels;
    // Columns lo .. hi - 1 lie inside the row.
    const uint32_t lo = rowPos == 0 && left == 0 ? 1 : left;
    const uint32_t last = rowPos <= t.RowPixels - 2 ? (t.RowPixels - 2 - rowPos) / 2 : 0;
    const uint32_t hi = std::max(lo, std::min(right, last));
    auto edge = [&](uint32_t x) { CrvHiresPixel<Op, ClipToBlack>(t, x, 1, offset, rowPos, 0, 1, 1); };
    auto inside = [&](uint32_t x) { CrvHiresPixel<Op, ClipToBlack, true>(t, x, 1, offset, rowPos, 0, 1, 1); };
    for (uint32_t y = GFX.FirstLine; y <= GFX.LastLine; y++, offset += GFX.LineStride) {
        uint32_t x = left;
        for (; x < lo && x < right; x++)
            edge(x);
        if constexpr (Op == MathNone && kWidePlainPairs) {
            for (; x + 8 <= hi; x += 8)
                FillPlainPairs<ClipToBlack>(t, offset + 2 * x);
        }
        for (; x + 4 <= hi; x += 4) {
            uint64_t depths;
            std::memcpy(&depths, t.Depth + offset + 2 * x, 8);
            if (!CrvHasZeroByte(depths | 0xFF00FF00FF00FF00ull))
                continue;
            for (uint32_t k = 0; k < 4; k++)
                inside(x + k);
        }
        for (; x < hi; x++)
            inside(x);
        for (; x < right; x++)
            edge(x);
    }
}

template <PixelLayout L, ColourMathOp Op, bool ClipToBlack>
void FillBackdropSpan(uint32_t offset, uint32_t left, uint32_t right)
{
    if constexpr (L == LayoutHires)
        FillHiresBackdrop<Op, ClipToBlack>(offset, left, right);
    else if constexpr (kUniformBackdrop<Op>)
        FillUniformBackdrop<L, Op, ClipToBlack>(offset, left, right);
    else
        FillBackdrop<L, Op, ClipToBlack>(offset, left, right);
}

template <PixelLayout L, ColourMathOp Op>
void CrvDrawBackdrop(uint32_t offset, uint32_t left, uint32_t right)
{
    SelectBackdropMaps();
    if (GFX.FirstLine > GFX.LastLine || left >= right)
        return;
    if (GFX.ClipToBlack)
        FillBackdropSpan<L, Op, true>(offset, left, right);
    else
        FillBackdropSpan<L, Op, false>(offset, left, right);
}

}  // namespace

#define CRV_BACKDROP_TABLE(layout)                                                           \
    {                                                                                        \
        CrvDrawBackdrop<layout, MathNone>, CrvDrawBackdrop<layout, MathAdd>,                 \
            CrvDrawBackdrop<layout, MathAddFixedHalf>, CrvDrawBackdrop<layout, MathAddHalf>, \
            CrvDrawBackdrop<layout, MathSub>, CrvDrawBackdrop<layout, MathSubFixedHalf>,     \
            CrvDrawBackdrop<layout, MathSubHalf>, CrvDrawBackdrop<layout, MathAddCapped>,    \
            CrvDrawBackdrop<layout, MathAddHalfCapped>                                       \
    }

const CrvBackdropDrawer NormalBackdropDrawers[9] = CRV_BACKDROP_TABLE(LayoutNormal);
const CrvBackdropDrawer DoubleWidthBackdropDrawers[9] = CRV_BACKDROP_TABLE(LayoutDoubleWidth);
const CrvBackdropDrawer HiresBackdropDrawers[9] = CRV_BACKDROP_TABLE(LayoutHires);

#undef CRV_BACKDROP_TABLE
