// The records cartridge set-up fills for the enhancement chips, and the
// dispatch of the DSP-n and Seta windows to the handlers it installs.
#include "chips/chip_hooks.h"

CrvChipReadHandler DSPReadHandler;
CrvChipWriteHandler DSPWriteHandler;
CrvSetaReadHandler SetaReadHandler = CrvReadST010;
CrvSetaWriteHandler SetaWriteHandler = CrvWriteST010;
DSPMapInfoRecord DSPMapInfo;
SuperFXConfigRecord SuperFXConfig;

uint8_t CrvReadDSP(uint32_t a) { return DSPReadHandler(a); }
void CrvWriteDSP(uint8_t v, uint32_t a) { DSPWriteHandler(v, a); }
uint8_t CrvReadSeta(uint32_t a) { return SetaReadHandler(a); }
void CrvWriteSeta(uint8_t v, uint32_t a) { SetaWriteHandler(a, v); }
