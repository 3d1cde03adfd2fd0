// Stand-in for the SPC7110: no chip answers.
#include "chips/chip_hooks.h"
#include "cpu/cpu_state.h"

// Data ROM and register reads return OpenBus, the base pointer is null, and the decoder yields 0
// for every byte.
uint8_t CrvReadSPC7110DataROM(uint32_t) { return OpenBus; }
uint8_t CrvReadSPC7110Register(uint32_t) { return OpenBus; }
uint8_t *CrvGetSPC7110BasePointer(uint32_t) { return nullptr; }
uint8_t SPC7110Decompressor::read() { return 0; }
void CrvInitSPC7110() {}
void CrvResetSPC7110() {}
void CrvWriteSPC7110Register(uint8_t, uint16_t) {}
