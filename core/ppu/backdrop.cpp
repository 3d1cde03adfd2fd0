// Backdrop drawers: after the layers of a pass, every pixel no layer covered
// (depth byte 0) takes the backdrop colour, combined by the span's
// colour-math operation. One member per layout and operation, so the fill
// loops test nothing but the depth byte.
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

template <PixelLayout L, ColourMathOp Op>
void CrvDrawBackdrop(uint32_t offset, uint32_t left, uint32_t right)
{
    SelectBackdropMaps();
    if (GFX.FirstLine > GFX.LastLine || left >= right)
        return;
    if (GFX.ClipToBlack)
        FillBackdrop<L, Op, true>(offset, left, right);
    else
        FillBackdrop<L, Op, false>(offset, left, right);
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
