// Stand-in for the Seta coprocessors ST010, ST011 and ST018: no chip answers.
#include "chips/chip_hooks.h"
#include "cpu/cpu_state.h"

uint8_t CrvReadST010(uint32_t) { return OpenBus; }
void CrvWriteST010(uint32_t, uint8_t) {}
uint8_t CrvReadST011(uint32_t) { return OpenBus; }
void CrvWriteST011(uint32_t, uint8_t) {}
uint8_t CrvReadST018(uint32_t) { return OpenBus; }
void CrvWriteST018(uint8_t, uint32_t) {}
