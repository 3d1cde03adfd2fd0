// Stand-in for the screen composition and its drawers: the main screen shows
// the backdrop colour.
#include "ppu/composition.h"
#include "ppu/graphics_state.h"
#include "memory/memmap.h"
#include "ppu/ppu_state.h"
#include "render/drawers.h"

void CrvRenderScreen(uint8_t sub)
{
    if (sub || GFX.FirstLine > GFX.LastLine)
        return;
    uint16_t *target = GFX.Screen + ((GFX.InterlaceCountdown && (Memory.RegisterFile[0x213F] & 0x80)) ? GFX.RowPixels : 0);
    for (uint32_t y = GFX.FirstLine; y <= GFX.LastLine; y++)
        for (int32_t x = 0; x < IPPU.RenderedWidth; x++)
            target[y * GFX.LineStride + x] = IPPU.ScreenColours[0];
}

// Backdrop drawer tables: members that draw nothing, one distinct function
// per table slot.
namespace {

template <int Table, int Slot> void NoBackdrop(uint32_t, uint32_t, uint32_t) {}

}  // namespace

#define CRV_STAND_IN_TABLE(fn, t)                                                                                      \
    {                                                                                                                  \
        fn<t, 0>, fn<t, 1>, fn<t, 2>, fn<t, 3>, fn<t, 4>, fn<t, 5>, fn<t, 6>, fn<t, 7>, fn<t, 8>                       \
    }

const CrvBackdropDrawer HiresBackdropDrawers[9] = CRV_STAND_IN_TABLE(NoBackdrop, 0);
const CrvBackdropDrawer DoubleWidthBackdropDrawers[9] = CRV_STAND_IN_TABLE(NoBackdrop, 1);
const CrvBackdropDrawer NormalBackdropDrawers[9] = CRV_STAND_IN_TABLE(NoBackdrop, 2);

#undef CRV_STAND_IN_TABLE
