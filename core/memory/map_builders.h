// Cartridge memory-map builders: each turns the loaded image and the
// cartridge facts in MemoryMap into the block maps of one layout.
#pragma once
#include <cstdint>

#include "memory/memmap.h"

// Folds an offset of the CPU's view into an image of `size` bytes of any size:
// power-of-two images repeat, others mirror their last part.
uint32_t CrvMirrorOffset(uint32_t size, uint32_t offset);

// ROM-range steps: banks bank_lo..bank_hi, 16-bit addresses addr_lo..addr_hi.
// Each marks the blocks it writes as ROM.
void CrvMapROMLow(MemoryMap &map, uint32_t bank_lo, uint32_t bank_hi, uint32_t addr_lo, uint32_t addr_hi,
                  uint32_t size);
void CrvMapROMLowOffset(MemoryMap &map, uint32_t bank_lo, uint32_t bank_hi, uint32_t addr_lo, uint32_t addr_hi,
                        uint32_t size, uint32_t offset);
void CrvMapROMHigh(MemoryMap &map, uint32_t bank_lo, uint32_t bank_hi, uint32_t addr_lo, uint32_t addr_hi,
                   uint32_t size);
void CrvMapROMHighOffset(MemoryMap &map, uint32_t bank_lo, uint32_t bank_hi, uint32_t addr_lo, uint32_t addr_hi,
                         uint32_t size, uint32_t offset);
// One MapCode in every block of a range.
void CrvMapCode(MemoryMap &map, uint32_t bank_lo, uint32_t bank_hi, uint32_t addr_lo, uint32_t addr_hi, MapCode code,
                uint8_t holds_rom = 0);
// Host memory such that address addr_lo of each bank reads host[0].
void CrvMapHost(MemoryMap &map, uint32_t bank_lo, uint32_t bank_hi, uint32_t addr_lo, uint32_t addr_hi, uint8_t *host);

// The last steps of every builder: work RAM, then the write map.
inline void CrvFinishMap(MemoryMap &map)
{
    CrvMapWorkRAM(map);
    CrvProtectROMFromWrites(map);
}

// Low-ROM layouts.
void Map_LoROMMap(MemoryMap &map);
void Map_NoMAD1LoROMMap(MemoryMap &map);
void Map_JumboLoROMMap(MemoryMap &map);
void Map_ROM24MBSLoROMMap(MemoryMap &map);
void Map_SRAM512KLoROMMap(MemoryMap &map);
void Map_SDD1LoROMMap(MemoryMap &map);
void Map_SetaDSPLoROMMap(MemoryMap &map);
void Map_SuperFXLoROMMap(MemoryMap &map);
void Map_BSCartLoROMMap(MemoryMap &map, bool split_24mbit);
void Map_SufamiTurboLoROMMap(MemoryMap &map);
void Map_SufamiTurboPseudoLoROMMap(MemoryMap &map);

// High-ROM, extended, SPC7110, BS and SA-1 layouts.
void Map_HiROMMap(MemoryMap &map);
void Map_ExtendedHiROMMap(MemoryMap &map);
void Map_SPC7110HiROMMap(MemoryMap &map);
void Map_BSCartHiROMMap(MemoryMap &map);
void Map_SA1LoROMMap(MemoryMap &map);
void Map_BSSA1LoROMMap(MemoryMap &map);
