// Stand-in for the SuperFX: no chip answers.
#include "chips/chip_hooks.h"
#include "cpu/cpu_state.h"

void CrvInitSuperFX() {}
void CrvResetSuperFX() {}
void CrvRunSuperFXLine() {}
uint8_t CrvReadSuperFXRegister(uint16_t) { return OpenBus; }
void CrvWriteSuperFXRegister(uint8_t, uint16_t) {}
