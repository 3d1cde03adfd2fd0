// Stand-in for the MSU-1: no unit answers.
#include "chips/chip_hooks.h"
#include "cpu/cpu_state.h"

// No MSU-1 data is found, every register read gives OpenBus, and writes and mixing do nothing.
bool CrvDetectMSU1Files() { return false; }
void CrvInitMSU1() {}
void CrvResetMSU1() {}
void CrvMixMSU1Audio(int32_t) {}
void CrvCloseMSU1Files() {}
void CrvSetMSU1OutputRing(SampleRing *) {}
uint8_t CrvReadMSU1Register(uint16_t) { return OpenBus; }
void CrvWriteMSU1Register(uint16_t, uint8_t) {}
