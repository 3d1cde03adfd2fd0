// Stand-in for the sound processor.
#include "apu/apu.h"

void CrvSyncAPUAtLineEnd() {}
void CrvSetAPUReferenceCycle(int32_t) {}
void CrvSetAPUSpeedup(int32_t) {}
void CrvPowerOnAPU() {}
void CrvWarmResetAPU() {}
uint8_t CrvReadAPUPort(uint8_t) { return 0; }
void CrvWriteAPUPort(uint8_t, uint8_t) {}
