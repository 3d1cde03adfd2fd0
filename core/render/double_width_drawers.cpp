// Tile drawers of the double-width layout: a layer at 256-pixel resolution in
// a 512-pixel frame, each pixel filling a column pair decided by its even
// column.
#include "render/tile_drawer_templates.h"

CRV_INSTANTIATE_TILE_DRAWERS(LayoutDoubleWidth)
