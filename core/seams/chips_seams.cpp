// Stand-in for the enhancement chips: no chip answers.
#include "chips/chip_hooks.h"
#include "cpu/cpu_state.h"

// CrvReadDSP, CrvWriteDSP and the Seta pair below call these slots directly, so each must hold a
// handler before any access reaches them.
CrvChipReadHandler DSPReadHandler;
CrvChipWriteHandler DSPWriteHandler;
CrvSetaReadHandler SetaReadHandler;
CrvSetaWriteHandler SetaWriteHandler;
DSPMapInfoRecord DSPMapInfo;
SuperFXConfigRecord SuperFXConfig;
BSXState BSX;
// Static storage gives these twenty clock bytes zero at start, and nothing in this file writes
// them.
uint8_t RTCClockData[20];

// Each chip-specific read yields OpenBus and each write is dropped.
uint8_t CrvReadDSP1(uint32_t) { return OpenBus; }
void CrvWriteDSP1(uint8_t, uint32_t) {}
uint8_t CrvReadDSP2(uint32_t) { return OpenBus; }
void CrvWriteDSP2(uint8_t, uint32_t) {}
uint8_t CrvReadDSP3(uint32_t) { return OpenBus; }
void CrvWriteDSP3(uint8_t, uint32_t) {}
uint8_t CrvReadDSP4(uint32_t) { return OpenBus; }
void CrvWriteDSP4(uint8_t, uint32_t) {}
uint8_t CrvReadST010(uint32_t) { return OpenBus; }
// The ST010 and ST011 writes take the address first and the value second, the reverse of the DSP
// pairs.
void CrvWriteST010(uint32_t, uint8_t) {}
uint8_t CrvReadST011(uint32_t) { return OpenBus; }
void CrvWriteST011(uint32_t, uint8_t) {}

uint8_t CrvReadDSP(uint32_t a) { return DSPReadHandler(a); }
void CrvWriteDSP(uint8_t v, uint32_t a) { DSPWriteHandler(v, a); }
uint8_t CrvReadSeta(uint32_t a) { return SetaReadHandler(a); }
// The Seta write handler takes the address first, so the arguments are swapped from this
// function's value-first order.
void CrvWriteSeta(uint8_t v, uint32_t a) { SetaWriteHandler(a, v); }
uint8_t CrvReadC4(uint32_t) { return OpenBus; }
void CrvWriteC4(uint8_t, uint32_t) {}
uint8_t CrvReadOBC1(uint32_t) { return OpenBus; }
void CrvWriteOBC1(uint8_t, uint32_t) {}
uint8_t CrvReadST018(uint32_t) { return OpenBus; }
void CrvWriteST018(uint8_t, uint32_t) {}
uint8_t CrvReadBSXMemory(uint32_t) { return OpenBus; }
void CrvWriteBSXMemory(uint8_t, uint32_t) {}
uint8_t CrvReadSPC7110DataROM(uint32_t) { return OpenBus; }
uint8_t CrvReadSPC7110Register(uint32_t) { return OpenBus; }
// Every base and memory pointer lookup returns null: no chip memory is handed out for direct
// access.
uint8_t *CrvGetSPC7110BasePointer(uint32_t) { return nullptr; }
uint8_t *CrvGetC4BasePointer(uint32_t) { return nullptr; }
uint8_t *CrvGetOBC1BasePointer(uint32_t) { return nullptr; }
uint8_t *CrvGetBSXFetchBase(uint32_t) { return nullptr; }
uint8_t *CrvGetC4MemPointer(uint32_t) { return nullptr; }
uint8_t *CrvGetOBC1MemPointer(uint32_t) { return nullptr; }

// The destination buffer is left untouched, so it keeps whatever it held.
void CrvDecompressSDD1(uint8_t *, const uint8_t *, uint16_t) {}
SPC7110Decompressor SPC7110Decoder;
// The SPC7110 decoder gives 0 for every byte read.
uint8_t SPC7110Decompressor::read() { return 0; }
SPC7110Chip SPC7110;

void CrvInitBSX() {}
void CrvInitSuperFX() {}
void CrvInitSRTC() {}
void CrvInitSPC7110() {}
// MSU-1 files are never reported as found.
bool CrvDetectMSU1Files() { return false; }
void CrvMapBSXMemory() {}
void CrvResetBSX() {}
void CrvInitMSU1() {}
void CrvResetMSU1() {}
void CrvResetDSP() {}
void CrvResetSuperFX() {}
void CrvResetSDD1() {}
void CrvResetSPC7110() {}
void CrvResetC4() {}
void CrvResetOBC1() {}
void CrvResetSRTC() {}
// A SuperFX line run does no work.
void CrvRunSuperFXLine() {}
void CrvMixMSU1Audio(int32_t) {}
void CrvCloseMSU1Files() {}
// The ring pointer passed in is not kept.
void CrvSetMSU1OutputRing(SampleRing *) {}

// Every chip register read gives OpenBus, and every register write is dropped.
uint8_t CrvReadMSU1Register(uint16_t) { return OpenBus; }
void CrvWriteMSU1Register(uint16_t, uint8_t) {}
uint8_t CrvReadSuperFXRegister(uint16_t) { return OpenBus; }
void CrvWriteSuperFXRegister(uint8_t, uint16_t) {}
uint8_t CrvReadBSXRegister(uint16_t) { return OpenBus; }
void CrvWriteBSXRegister(uint8_t, uint16_t) {}
uint8_t CrvReadSRTCRegister(uint16_t) { return OpenBus; }
void CrvWriteSRTCRegister(uint8_t, uint16_t) {}
void CrvWriteSPC7110Register(uint8_t, uint16_t) {}
void CrvWriteSDD1BankRegister(uint8_t, uint8_t) {}
