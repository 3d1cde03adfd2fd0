// What the scheduler, resets, DMA and the snapshot reader call of the picture
// unit.
#pragma once
#include <cstdint>

#include "ppu/ppu_state.h"

void CrvLatchLineRegisters(uint8_t line);
void CrvStartScreenRefresh();
// Draws what is left of the frame (when it is drawn at all).
void CrvEndScreenRefresh();
// After CrvEndScreenRefresh: the frame is the even field of an interlaced
// pair, which the host continues rather than shows.
bool CrvScreenIsFirstField();
// Draws the latched lines not drawn yet; callers test
// FirstUndrawnLine != CurrentLine first.
void CrvRenderPendingLines();
void CrvResetPPU();
void CrvSoftResetPPU();
// After a snapshot load: clip spans, sprite lists and every tile are rebuilt
// before their next use.
void CrvInvalidateRenderCaches();
// A loaded or received register state whose values would index past the
// renderer's tables is refused: false, with the reason logged.
bool CrvCheckPPUState(const PPUState &state);

// Draws the pending lines when there are any.
inline void CrvFlushPendingLines()
{
    if (IPPU.FirstUndrawnLine != IPPU.CurrentLine)
        CrvRenderPendingLines();
}
