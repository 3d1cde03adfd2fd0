// The twelve Mode 7 drawer tables, nine members each in ColourMathOp order.
#include "render/mode7.h"
#include "render/mode7_internal.h"

// Expands to a braced list of nine Draw pointers for one layout, layer and mosaic choice, one per
// operation. An entry's position is its index in the table, so a new operation needs its entry
// here in the same place and every table's bound raised from 9.
#define CRV_MODE7_TABLE(layout, kind, mosaic)                                                                      \
    {                                                                                                              \
        Mode7DrawerSet<layout, kind, mosaic, MathNone>::Draw, Mode7DrawerSet<layout, kind, mosaic, MathAdd>::Draw, \
            Mode7DrawerSet<layout, kind, mosaic, MathAddFixedHalf>::Draw,                                          \
            Mode7DrawerSet<layout, kind, mosaic, MathAddHalf>::Draw,                                               \
            Mode7DrawerSet<layout, kind, mosaic, MathSub>::Draw,                                                   \
            Mode7DrawerSet<layout, kind, mosaic, MathSubFixedHalf>::Draw,                                          \
            Mode7DrawerSet<layout, kind, mosaic, MathSubHalf>::Draw,                                               \
            Mode7DrawerSet<layout, kind, mosaic, MathAddCapped>::Draw,                                             \
            Mode7DrawerSet<layout, kind, mosaic, MathAddHalfCapped>::Draw                                          \
    }

// Tables come in pairs per layout and layer, mosaic first: the flag picks the Mosaic instantiation
// of Mode7DrawerSet. Since every entry comes from that one template, all share the Draw(Left,
// Right, DepthBase) signature.
const CrvMode7Drawer HiresMode7BG1MosaicDrawers[9] = CRV_MODE7_TABLE(LayoutHires, Mode7BG1, true);
const CrvMode7Drawer HiresMode7BG1Drawers[9] = CRV_MODE7_TABLE(LayoutHires, Mode7BG1, false);
// The BG2 pair, for the layer drawn from the 7-bit index with its priority bit.
const CrvMode7Drawer HiresMode7BG2MosaicDrawers[9] = CRV_MODE7_TABLE(LayoutHires, Mode7BG2, true);
const CrvMode7Drawer HiresMode7BG2Drawers[9] = CRV_MODE7_TABLE(LayoutHires, Mode7BG2, false);
// In double width each column's colour fills two buffer elements, and the even one of the pair
// takes the depth test.
const CrvMode7Drawer DoubleWidthMode7BG1MosaicDrawers[9] = CRV_MODE7_TABLE(LayoutDoubleWidth, Mode7BG1, true);
const CrvMode7Drawer DoubleWidthMode7BG1Drawers[9] = CRV_MODE7_TABLE(LayoutDoubleWidth, Mode7BG1, false);
const CrvMode7Drawer DoubleWidthMode7BG2MosaicDrawers[9] = CRV_MODE7_TABLE(LayoutDoubleWidth, Mode7BG2, true);
const CrvMode7Drawer DoubleWidthMode7BG2Drawers[9] = CRV_MODE7_TABLE(LayoutDoubleWidth, Mode7BG2, false);
// In the normal layout each column writes one element.
const CrvMode7Drawer NormalMode7BG1MosaicDrawers[9] = CRV_MODE7_TABLE(LayoutNormal, Mode7BG1, true);
const CrvMode7Drawer NormalMode7BG1Drawers[9] = CRV_MODE7_TABLE(LayoutNormal, Mode7BG1, false);
const CrvMode7Drawer NormalMode7BG2MosaicDrawers[9] = CRV_MODE7_TABLE(LayoutNormal, Mode7BG2, true);
const CrvMode7Drawer NormalMode7BG2Drawers[9] = CRV_MODE7_TABLE(LayoutNormal, Mode7BG2, false);

#undef CRV_MODE7_TABLE
