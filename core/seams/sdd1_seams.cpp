// Stand-in for the S-DD1: nothing is decompressed.
#include "chips/chip_hooks.h"

void CrvDecompressSDD1(uint8_t *, const uint8_t *, uint16_t) {}
void CrvResetSDD1() {}
void CrvWriteSDD1BankRegister(uint8_t, uint8_t) {}
