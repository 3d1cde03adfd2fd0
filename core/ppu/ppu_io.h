// The picture unit's register ports ($2100-$213F on the B-bus) the bus and DMA
// reach, and the beam-counter latch the CPU's I/O port also drives.
#pragma once
#include <cstdint>

#include "bridge/core_settings.h"
#include "cpu/cpu_state.h"
#include "ppu/ppu_state.h"

uint8_t CrvReadPPURegister(uint16_t address);
void CrvWritePPURegister(uint8_t value, uint16_t address);

// Beam counter latch from the current position ($2137 read, $4201 write).
void CrvLatchCounters(bool force);
// Turns a due light-gun hit into a counter latch.
void CrvApplyGunLatch(bool force);
// VRAMReadBuffer := the word at the translated VMA.Address.
void CrvPrefetchVRAM();

// The data ports $2104, $2118, $2119 and $2122 without the register-file
// write-through; the DMA's fast paths call them directly.
void CrvWriteOAMData(uint8_t value);
void CrvWriteVRAMLow(uint8_t value);
void CrvWriteVRAMHigh(uint8_t value);
void CrvWriteCGRAMData(uint8_t value);

// VRAM data writes are dropped during the drawn picture while the guard is on
// (the address still steps).
inline bool CrvVRAMWriteBlocked()
{
    return CoreSettings.BlockInvalidVRAMAccess && !PPU.ForcedBlanking && CPU.V_Counter <= PPU.ScreenHeight;
}
