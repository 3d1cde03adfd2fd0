// The Mode 7 drawer tables: BG1 and the EXTBG BG2, plain and mosaic, for the
// normal, double-width and hires layouts. Each table holds nine drawers in
// ColourMathOp order; every drawer takes (left, right, depth base), draws
// the span's columns [left, right) of the 256-column line for the lines
// FirstLine .. LastLine of GFX, and sets ColourMap and UnclippedColourMap.
#pragma once

#include "ppu/graphics_state.h"

extern const CrvMode7Drawer HiresMode7BG1MosaicDrawers[9];
extern const CrvMode7Drawer HiresMode7BG1Drawers[9];
extern const CrvMode7Drawer HiresMode7BG2MosaicDrawers[9];
extern const CrvMode7Drawer HiresMode7BG2Drawers[9];
extern const CrvMode7Drawer DoubleWidthMode7BG1MosaicDrawers[9];
extern const CrvMode7Drawer DoubleWidthMode7BG1Drawers[9];
extern const CrvMode7Drawer DoubleWidthMode7BG2MosaicDrawers[9];
extern const CrvMode7Drawer DoubleWidthMode7BG2Drawers[9];
extern const CrvMode7Drawer NormalMode7BG1MosaicDrawers[9];
extern const CrvMode7Drawer NormalMode7BG1Drawers[9];
extern const CrvMode7Drawer NormalMode7BG2MosaicDrawers[9];
extern const CrvMode7Drawer NormalMode7BG2Drawers[9];
