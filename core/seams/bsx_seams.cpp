// Stand-in for the Satellaview base unit: no unit answers.
#include "chips/chip_hooks.h"
#include "cpu/cpu_state.h"

uint8_t CrvReadBSXMemory(uint32_t) { return OpenBus; }
void CrvWriteBSXMemory(uint8_t, uint32_t) {}
uint8_t *CrvGetBSXFetchBase(uint32_t) { return nullptr; }
void CrvInitBSX() {}
void CrvMapBSXMemory() {}
void CrvResetBSX() {}
uint8_t CrvReadBSXRegister(uint16_t) { return OpenBus; }
void CrvWriteBSXRegister(uint8_t, uint16_t) {}
