// What the main CPU, bus and map builders use of the SA-1.
#pragma once
#include <cstdint>

#include "memory/memmap.h"

struct SA1State {
    int32_t Cycles;
    uint8_t in_char_dma;
    BlockEntry ReadBlockMap[0x1000];
    BlockEntry WriteBlockMap[0x1000];
};

extern SA1State SA1;

void CrvRunSA1();
void CrvResetSA1State();

// SA-1 registers as the main CPU's B-bus reaches them.
uint8_t CrvReadSA1Register(uint16_t address);
void CrvWriteSA1Register(uint8_t value, uint16_t address);
