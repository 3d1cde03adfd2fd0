// What the bus and the map builders call of the enhancement chips.
#pragma once
#include <cstdint>

#include "chips/bsx.h"
#include "chips/spc7110.h"

uint8_t CrvReadDSP(uint32_t address);
void CrvWriteDSP(uint8_t value, uint32_t address);
uint8_t CrvReadSeta(uint32_t address);
void CrvWriteSeta(uint8_t value, uint32_t address);
uint8_t CrvReadC4(uint32_t address);
void CrvWriteC4(uint8_t value, uint32_t address);
uint8_t CrvReadOBC1(uint32_t address);
void CrvWriteOBC1(uint8_t value, uint32_t address);
uint8_t CrvReadST018(uint32_t address);
void CrvWriteST018(uint8_t value, uint32_t address);
uint8_t CrvReadBSXMemory(uint32_t address);
void CrvWriteBSXMemory(uint8_t value, uint32_t address);
uint8_t CrvReadSPC7110DataROM(uint32_t address);
uint8_t CrvReadSPC7110Register(uint32_t address);
uint8_t *CrvGetSPC7110BasePointer(uint32_t address);
uint8_t *CrvGetC4BasePointer(uint32_t address);
uint8_t *CrvGetOBC1BasePointer(uint32_t address);
uint8_t *CrvGetBSXFetchBase(uint32_t address);
// Host pointers of single C4 / OBC1 RAM bytes ($6000-$7FFF), null in the
// chips' register windows.
uint8_t *CrvGetC4MemPointer(uint32_t address);
uint8_t *CrvGetOBC1MemPointer(uint32_t address);

// DMA sources. S-DD1: decompresses into length bytes (0 meaning 65536);
// input bytes at `end` and beyond read as 0.
void CrvDecompressSDD1(uint8_t *output, const uint8_t *input, const uint8_t *end, uint16_t length);
// The SPC7110 data-port decompressor (SPC7110Decoder.read()) and the
// decompression length counter (SPC7110.r4809, r480a).

using CrvChipReadHandler = uint8_t (*)(uint32_t address);
using CrvChipWriteHandler = void (*)(uint8_t value, uint32_t address);
using CrvSetaReadHandler = uint8_t (*)(uint32_t address);
using CrvSetaWriteHandler = void (*)(uint32_t address, uint8_t value);

extern CrvChipReadHandler DSPReadHandler;
extern CrvChipWriteHandler DSPWriteHandler;
extern CrvSetaReadHandler SetaReadHandler;
extern CrvSetaWriteHandler SetaWriteHandler;

struct DSPMapInfoRecord {
    int32_t MapType;
    int32_t Boundary;
};
extern DSPMapInfoRecord DSPMapInfo;

struct SuperFXConfigRecord {
    uint8_t *RegisterSpace;
    uint32_t RAMBanks;
    uint8_t *RAM;
    uint32_t ROMBanks;
    uint8_t *ROMData;
    uint8_t LineDone;
    // Instructions per line at standard speed, computed by the reset.
    uint32_t CyclesPerLine;
};
extern SuperFXConfigRecord SuperFXConfig;

// The DSP-n and Seta register handlers that cartridge set-up installs.
uint8_t CrvReadDSP1(uint32_t address);
void CrvWriteDSP1(uint8_t value, uint32_t address);
uint8_t CrvReadDSP2(uint32_t address);
void CrvWriteDSP2(uint8_t value, uint32_t address);
uint8_t CrvReadDSP3(uint32_t address);
void CrvWriteDSP3(uint8_t value, uint32_t address);
uint8_t CrvReadDSP4(uint32_t address);
void CrvWriteDSP4(uint8_t value, uint32_t address);
uint8_t CrvReadST010(uint32_t address);
void CrvWriteST010(uint32_t address, uint8_t value);
uint8_t CrvReadST011(uint32_t address);
void CrvWriteST011(uint32_t address, uint8_t value);

// Satellaview base unit: the map builders preset its memory-controller registers.

// The clock record of the S-RTC and the SPC7110's RTC-4513, kept whole in the
// cartridge's ".rtc" file.
extern uint8_t RTCClockData[20];

// Set-up and resets.
void CrvInitBSX();
void CrvInitSuperFX();
void CrvInitSRTC();
void CrvInitSPC7110();
bool CrvDetectMSU1Files();
void CrvMapBSXMemory();
void CrvResetBSX();
void CrvInitMSU1();
void CrvResetMSU1();
void CrvResetDSP();
void CrvResetSuperFX();
void CrvResetSDD1();
void CrvResetSPC7110();
void CrvResetC4();
void CrvResetOBC1();
void CrvResetSRTC();
void CrvRunSuperFXLine();

// MSU-1 audio, driven by the S-DSP: count output values were just produced.
struct SampleRing;
void CrvMixMSU1Audio(int32_t count);
void CrvCloseMSU1Files();
void CrvSetMSU1OutputRing(SampleRing *ring);

// Chip ports in the I/O areas, routed by the picture unit's and the CPU's
// register handlers.
uint8_t CrvReadMSU1Register(uint16_t address);
void CrvWriteMSU1Register(uint16_t address, uint8_t value);
uint8_t CrvReadSuperFXRegister(uint16_t address);
void CrvWriteSuperFXRegister(uint8_t value, uint16_t address);
uint8_t CrvReadBSXRegister(uint16_t address);
void CrvWriteBSXRegister(uint8_t value, uint16_t address);
uint8_t CrvReadSRTCRegister(uint16_t address);
void CrvWriteSRTCRegister(uint8_t value, uint16_t address);
void CrvWriteSPC7110Register(uint8_t value, uint16_t address);
void CrvWriteSDD1BankRegister(uint8_t index, uint8_t slice);

// Save-state blocks of the chips, registered by cartridge set-up.
void CrvRegisterC4StateBlock();
void CrvRegisterOBC1StateBlocks();
void CrvRegisterMSU1StateBlock();
void CrvRegisterSetaStateBlock();
