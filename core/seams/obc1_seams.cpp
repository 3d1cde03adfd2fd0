// Stand-in for the OBC1: no chip answers.
#include "chips/chip_hooks.h"
#include "cpu/cpu_state.h"

uint8_t CrvReadOBC1(uint32_t) { return OpenBus; }
void CrvWriteOBC1(uint8_t, uint32_t) {}
uint8_t *CrvGetOBC1BasePointer(uint32_t) { return nullptr; }
uint8_t *CrvGetOBC1MemPointer(uint32_t) { return nullptr; }
void CrvResetOBC1() {}
