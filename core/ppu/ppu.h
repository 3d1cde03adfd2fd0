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

// A brightness write that changes only the level leaves the pending lines
// pending: each keeps the level it was latched with. The pass that would
// have ended here is remembered, so that what depends on where passes end
// (the sprite flags, the mosaic blocks) comes out as if it had.
void CrvBreakPendingLines();
// Something that is not latched per line is about to change without
// drawing the pending lines first: the lines up to the last remembered
// pass end are drawn now, as they would have been then.
void CrvSettleBrokenLines();
inline void CrvSettlePendingLines()
{
    if (IPPU.PassBreak) [[unlikely]]
        CrvSettleBrokenLines();
}
