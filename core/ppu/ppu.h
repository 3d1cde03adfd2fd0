// What the scheduler, resets and DMA call of the picture unit.
#pragma once
#include <cstdint>

void CrvLatchLineRegisters(uint8_t line);
void CrvStartScreenRefresh();
void CrvEndScreenRefresh();
void CrvRenderPendingLines();
void CrvResetPPU();
void CrvSoftResetPPU();
// Recomputes the next H/V timer IRQ position.
void CrvUpdateIRQPosition(bool immediate);
