// Tile drawers of the hires interlace layout: hires pixel writes over the
// rows of the current field.
#include "render/tile_drawer_templates.h"

CRV_INSTANTIATE_TILE_DRAWERS(LayoutHiresInterlace)
