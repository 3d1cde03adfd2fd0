// Tile drawers of the hires layout: the main-screen pixel of each position in
// the odd column of its pair, written through the hires pixel writes.
#include "render/tile_drawer_templates.h"

CRV_INSTANTIATE_TILE_DRAWERS(LayoutHires)
