// Tile drawers of the normal layout: one screen pixel per column of a
// 256-pixel line. Also the layout's one-pixel writers of the halving
// operations.
#include "render/tile_drawer_templates.h"

CRV_INSTANTIATE_TILE_DRAWERS(LayoutNormal)

void CrvWriteMathPixelAddHalf(uint32_t Column, uint8_t Pixel, uint32_t Offset, uint8_t DepthTest, uint8_t DepthWrite)
{
    tile_drawing::WriteMathPixel<LayoutNormal, MathAddHalf>(Column, Pixel, Offset, DepthTest, DepthWrite);
}

void CrvWriteMathPixelSubHalf(uint32_t Column, uint8_t Pixel, uint32_t Offset, uint8_t DepthTest, uint8_t DepthWrite)
{
    tile_drawing::WriteMathPixel<LayoutNormal, MathSubHalf>(Column, Pixel, Offset, DepthTest, DepthWrite);
}

void CrvWriteMathPixelAddHalfCapped(uint32_t Column, uint8_t Pixel, uint32_t Offset, uint8_t DepthTest,
                                    uint8_t DepthWrite)
{
    tile_drawing::WriteMathPixel<LayoutNormal, MathAddHalfCapped>(Column, Pixel, Offset, DepthTest, DepthWrite);
}
