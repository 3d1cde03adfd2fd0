// The named hires pixel writers, for callers that draw one pixel at a time;
// the drawers run CrvHiresPixel inline with the clip state fixed per call.
#include "render/hires_writers.h"

namespace {

// Shared body of the named writers: it fetches the pixel target on each call and turns the runtime
// ClipToBlack flag into the template argument of CrvHiresPixel, so one writer serves both clip
// states.
template <ColourMathOp Op>
void WriteHiresPixel(uint32_t column, uint32_t pixel, uint32_t offset, uint32_t rowPos, uint8_t index, uint8_t z1,
                     uint8_t z2)
{
    PixelTarget t = CrvCurrentPixelTarget();
    // ClipToBlack is a compile-time parameter of CrvHiresPixel, so each operation has two compiled
    // forms. When the flag is set, the even columns are written from 0 in place of the sub screen,
    // and halving is turned off.
    if (GFX.ClipToBlack)
        CrvHiresPixel<Op, true>(t, column, pixel, offset, rowPos, index, z1, z2);
    else
        CrvHiresPixel<Op, false>(t, column, pixel, offset, rowPos, index, z1, z2);
}

}  // namespace

// Each expansion is an ordinary out-of-line function with the CrvHiresPixelWriter signature, so
// its address can be stored in HiresPixelWriters.
#define CRV_HIRES_WRITER(name, op)                                                                          \
    void name(uint32_t column, uint32_t pixel, uint32_t offset, uint32_t rowPos, uint8_t index, uint8_t z1, \
              uint8_t z2)                                                                                   \
    {                                                                                                       \
        WriteHiresPixel<op>(column, pixel, offset, rowPos, index, z1, z2);                                  \
    }

// The order here follows the ColourMathOp slots 1 to 8 of the table below.
CRV_HIRES_WRITER(CrvWriteHiresPixelAdd, MathAdd)
CRV_HIRES_WRITER(CrvWriteHiresPixelAddFixedHalf, MathAddFixedHalf)
CRV_HIRES_WRITER(CrvWriteHiresPixelAddHalf, MathAddHalf)
CRV_HIRES_WRITER(CrvWriteHiresPixelSub, MathSub)
CRV_HIRES_WRITER(CrvWriteHiresPixelSubFixedHalf, MathSubFixedHalf)
CRV_HIRES_WRITER(CrvWriteHiresPixelSubHalf, MathSubHalf)
CRV_HIRES_WRITER(CrvWriteHiresPixelAddCapped, MathAddCapped)
CRV_HIRES_WRITER(CrvWriteHiresPixelAddHalfCapped, MathAddHalfCapped)

#undef CRV_HIRES_WRITER

const CrvHiresPixelWriter HiresPixelWriters[9] = {
    nullptr,
    CrvWriteHiresPixelAdd,
    CrvWriteHiresPixelAddFixedHalf,
    CrvWriteHiresPixelAddHalf,
    CrvWriteHiresPixelSub,
    CrvWriteHiresPixelSubFixedHalf,
    CrvWriteHiresPixelSubHalf,
    CrvWriteHiresPixelAddCapped,
    CrvWriteHiresPixelAddHalfCapped,
};
