// Stand-in for the Cx4: no chip answers.
#include "chips/chip_hooks.h"
#include "cpu/cpu_state.h"

uint8_t CrvReadC4(uint32_t) { return OpenBus; }
void CrvWriteC4(uint8_t, uint32_t) {}
uint8_t *CrvGetC4BasePointer(uint32_t) { return nullptr; }
uint8_t *CrvGetC4MemPointer(uint32_t) { return nullptr; }
void CrvResetC4() {}
