// Shared by the DMA and HDMA engines.
#pragma once
#include <cstdint>

#include "bridge/core_settings.h"
#include "cpu/dma.h"

// B-bus register offset of byte k of a transfer or HDMA unit:
// kDMAPattern[mode][k & 3]. Every pattern repeats within four bytes.
inline constexpr uint8_t kDMAPattern[8][4] = {
    {0, 0, 0, 0}, {0, 1, 0, 1}, {0, 0, 0, 0}, {0, 0, 1, 1}, {0, 1, 2, 3}, {0, 1, 0, 1}, {0, 0, 0, 0}, {0, 0, 1, 1},
};

// Bytes per HDMA line unit by transfer mode.
inline constexpr uint8_t HDMAUnitBytes[8] = {1, 2, 2, 4, 4, 4, 2, 4};

inline uint32_t CrvDMAAddress(uint8_t bank, uint16_t address) { return (uint32_t(bank) << 16) | address; }

// Whether an A-bus address reaches work RAM (banks $7E-$7F, or the first
// 8 KB of a bank below $40 or $80-$BF).
inline bool CrvDMAInWorkRAM(uint8_t bank, uint16_t address)
{
    return bank == 0x7E || bank == 0x7F || (!(bank & 0x40) && address < 0x2000);
}

// Master cycles of one byte moved by DMA or HDMA.
inline int32_t CrvDMAByteCycles() { return static_cast<int32_t>(CoreSettings.SlowAccessCycles); }

// Prepares the enhancement chips' special DMA sources (S-DD1 decompression,
// SPC7110 data port, SA-1 character conversion) for a transfer of n bytes.
// Returns the scratch buffer the bytes come from, or null for an ordinary
// transfer; may change the step and the channel's AAddress.
const uint8_t *CrvPrepareDMASource(DMAChannel &d, uint32_t n, int32_t &step);
