// Stand-in for the DSP-1 to DSP-4: no chip answers.
#include "chips/chip_hooks.h"
#include "cpu/cpu_state.h"

uint8_t CrvReadDSP1(uint32_t) { return OpenBus; }
void CrvWriteDSP1(uint8_t, uint32_t) {}
uint8_t CrvReadDSP2(uint32_t) { return OpenBus; }
void CrvWriteDSP2(uint8_t, uint32_t) {}
uint8_t CrvReadDSP3(uint32_t) { return OpenBus; }
void CrvWriteDSP3(uint8_t, uint32_t) {}
uint8_t CrvReadDSP4(uint32_t) { return OpenBus; }
void CrvWriteDSP4(uint8_t, uint32_t) {}
void CrvResetDSP() {}
