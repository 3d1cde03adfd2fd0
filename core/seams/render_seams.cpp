// Stand-in for the screen composition and its drawers: the main screen shows
// the backdrop colour.
#include "ppu/composition.h"
#include "ppu/graphics_state.h"
#include "memory/memmap.h"
#include "ppu/ppu_state.h"

void CrvRenderScreen(uint8_t sub)
{
    if (sub || GFX.FirstLine > GFX.LastLine)
        return;
    uint16_t *target = GFX.Screen + ((GFX.InterlaceCountdown && (Memory.RegisterFile[0x213F] & 0x80)) ? GFX.RowPixels : 0);
    for (uint32_t y = GFX.FirstLine; y <= GFX.LastLine; y++)
        for (int32_t x = 0; x < IPPU.RenderedWidth; x++)
            target[y * GFX.LineStride + x] = IPPU.ScreenColours[0];
}
