// Tile drawers of the double-width interlace layout (the rows of the current
// field, two tile rows per line step), and the one-pixel writers of the
// halving operations that both double-width layouts share.
#include "render/tile_drawer_templates.h"

CRV_INSTANTIATE_TILE_DRAWERS(LayoutDoubleWidthInterlace)

void CrvWriteDoubleWidthMathPixelAddHalf(uint32_t Column, uint8_t Pixel, uint32_t Offset, uint8_t DepthTest,
                                         uint8_t DepthWrite)
{
    tile_drawing::WriteMathPixel<LayoutDoubleWidth, MathAddHalf>(Column, Pixel, Offset, DepthTest, DepthWrite);
}

void CrvWriteDoubleWidthMathPixelSubHalf(uint32_t Column, uint8_t Pixel, uint32_t Offset, uint8_t DepthTest,
                                         uint8_t DepthWrite)
{
    tile_drawing::WriteMathPixel<LayoutDoubleWidth, MathSubHalf>(Column, Pixel, Offset, DepthTest, DepthWrite);
}

void CrvWriteDoubleWidthMathPixelAddHalfCapped(uint32_t Column, uint8_t Pixel, uint32_t Offset, uint8_t DepthTest,
                                               uint8_t DepthWrite)
{
    tile_drawing::WriteMathPixel<LayoutDoubleWidth, MathAddHalfCapped>(Column, Pixel, Offset, DepthTest, DepthWrite);
}
