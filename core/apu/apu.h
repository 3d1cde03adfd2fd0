// What the scheduler, resets and cartridge set-up call of the sound processor.
#pragma once
#include <cstdint>

void CrvSyncAPUAtLineEnd();
void CrvSetAPUReferenceCycle(int32_t cycle);
void CrvSetAPUSpeedup(int32_t hack);
void CrvPowerOnAPU();
void CrvWarmResetAPU();
