// Stand-in for the APU clocking glue.
#include "apu/apu.h"
#include "apu/apu_records.h"
#include "apu/spc700.h"

void CrvSyncAPUAtLineEnd() {}
void CrvSetAPUReferenceCycle(int32_t) {}
void CrvSetAPUSpeedup(int32_t) {}
void CrvPowerOnAPU() {}
void CrvWarmResetAPU() {}

// Without the catch-up, the ports only pass their bytes.
uint8_t CrvReadAPUPort(uint8_t port) { return CrvReadSMPOutputPort(SMP, port); }
void CrvWriteAPUPort(uint8_t port, uint8_t value) { APUClock.inputPorts[port & 3] = value; }
