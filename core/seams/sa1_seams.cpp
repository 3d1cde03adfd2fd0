// Stand-in for the SA-1.
#include "sa1/sa1.h"

void CrvRunSA1() {}
void CrvResetSA1State() {}
// Register reads echo whatever byte Memory.RegisterFile holds at that address.
uint8_t CrvReadSA1Register(uint16_t address) { return Memory.RegisterFile[address]; }
void CrvWriteSA1Register(uint8_t, uint16_t) {}
