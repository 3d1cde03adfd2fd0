// The CPU's own I/O area ($4016-$4017, $4200-$421F, the DMA channel registers
// $4300-$437F and the cartridge ports behind them) and the H/V timer that
// $4200 and $4207-$420A set.
#pragma once
#include <cstdint>

uint8_t CrvReadCPURegister(uint16_t address);
void CrvWriteCPURegister(uint8_t value, uint16_t address);
// $4212 without its open-bus bits.
uint8_t CrvReadHVStatus();
// Recomputes HTimerPosition, VTimerPosition and the next timer IRQ position.
void CrvUpdateIRQPosition(bool initial);
