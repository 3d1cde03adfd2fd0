// Stand-in for the picture unit's register ports and records.
#include "cpu/cpu_state.h"
#include "memory/memmap.h"
#include "ppu/ppu.h"
#include "ppu/ppu_io.h"
#include "ppu/ppu_state.h"

PPUState PPU;
PPUInternalState IPPU;

// Picture-unit register reads give OpenBus.
uint8_t CrvReadPPURegister(uint16_t) { return OpenBus; }
void CrvWritePPURegister(uint8_t, uint16_t) {}
uint8_t CrvReadCPURegister(uint16_t) { return OpenBus; }
// Only CPU register writes are kept. Any address up to 0x41FF lands in Memory.RegisterFile, so a
// later read of that array sees the byte; higher addresses are dropped.
void CrvWriteCPURegister(uint8_t value, uint16_t address)
{
    if (address <= 0x41FF)
        Memory.RegisterFile[address] = value;
}

void CrvLatchLineRegisters(uint8_t) {}
void CrvStartScreenRefresh() {}
void CrvEndScreenRefresh() {}
void CrvRenderPendingLines() {}
void CrvResetPPU() {}
void CrvSoftResetPPU() {}
void CrvUpdateIRQPosition(bool) {}
