// Backdrop drawers: after the layers of a pass, every pixel no layer covered
// (depth byte 0) takes the backdrop colour, combined by the span's
// colour-math operation. One member per layout and operation, so the fill
// loops test nothing but the depth byte.
#include <algorithm>
#include <cstring>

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
    GFX.UnclippedColourMap = IPPU.ScreenColours;
    if (CoreSettings.BackdropOverride) {
        OverrideColourMap[0] = CoreSettings.BackdropOverride;
        GFX.ColourMap = OverrideColourMap;
    } else {
        GFX.ColourMap = GFX.ClipToBlack ? BlackColourMap : IPPU.ScreenColours;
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

// FillBackdrop for one colour in a layout of one element per column or a
// pair of them: the colour is worked out once, and wherever eight depth
// bytes in a row are all 0 (no layer drew there), which in pairs also means
// every even byte is, the eight pixels are stored at once, as the pixel
// writes would store them; eight bytes none of which is 0 are passed over.
// Elsewhere the pixels are written one by one.
template <PixelLayout L, ColourMathOp Op, bool ClipToBlack>
void FillUniformBackdrop(uint32_t offset, uint32_t left, uint32_t right)
{
    constexpr bool dw = L == LayoutDoubleWidth;
    constexpr uint32_t step = dw ? 2 : 1;
    const PixelTarget t = CrvCurrentPixelTarget();
    const uint32_t c = t.Map[0];
    const auto v = static_cast<uint16_t>(CrvColourMathPixel<Op, ClipToBlack>(c, t.Sub, t.SubDepth, 0, t.Fixed));
    const uint64_t v4 = v * 0x0001000100010001ull;
    const uint64_t ones = 0x0101010101010101ull;
    for (uint32_t y = GFX.FirstLine; y <= GFX.LastLine; y++, offset += GFX.LineStride) {
        uint32_t pos = offset + step * left;
        const uint32_t end = offset + step * right;
        for (; pos + 8 <= end; pos += 8) {
            uint64_t depths;
            std::memcpy(&depths, t.Depth + pos, 8);
            if (depths == 0) {
                std::memcpy(t.Screen + pos, &v4, 8);
                std::memcpy(t.Screen + pos + 4, &v4, 8);
                std::memcpy(t.Depth + pos, &ones, 8);
            } else if (CrvHasZeroByte(depths)) {
                for (uint32_t k = 0; k < 8; k += step)
                    CrvPutPixel<dw, Op, ClipToBlack>(t, pos + k, c, 1, 1);
            }
        }
        for (; pos < end; pos += step)
            CrvPutPixel<dw, Op, ClipToBlack>(t, pos, c, 1, 1);
    }
}

// FillBackdrop for the hires layout: the pairs that neither start the
// buffer row nor end it (x = rowPos + 2 column is not 0, the row's last pair
// or past it) are written without those tests, and where the even depth
// bytes of four pairs are all taken, the four are passed over. The pairs at
// the edges are written as FillBackdrop writes them.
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
