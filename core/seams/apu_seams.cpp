// Stand-in for the sound processor.
#include "apu/apu.h"

void CrvSyncAPUAtLineEnd() {}
void CrvSetAPUReferenceCycle(int32_t) {}
void CrvSetAPUSpeedup(int32_t) {}
void CrvPowerOnAPU() {}
void CrvWarmResetAPU() {}
