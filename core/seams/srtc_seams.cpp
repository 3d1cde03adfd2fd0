// Stand-in for the S-RTC: no clock answers.
#include "chips/chip_hooks.h"
#include "cpu/cpu_state.h"

void CrvInitSRTC() {}
void CrvResetSRTC() {}
uint8_t CrvReadSRTCRegister(uint16_t) { return OpenBus; }
void CrvWriteSRTCRegister(uint8_t, uint16_t) {}
