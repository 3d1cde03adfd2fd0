/*
 * Holds the global Memory. CrvInitMemory allocates the tile caches and the ROM and SRAM buffers,
 * and fixes ROM, the register file and the chip memories at offsets in the ROM buffer. The mapping
 * helpers write only ReadBlockMap and BlockHoldsROM, with a later range overwriting an earlier
 * one. CrvProtectROMFromWrites derives the whole write map from these, so it belongs after the
 * read map is final.
 */
#include "memory/memmap.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "chips/chip_hooks.h"
#include "ppu/ppu_state.h"

MemoryMap Memory;

// All seven pointers of each kind reach IPPU before any is checked, so CrvFreeMemory releases
// whatever was allocated; a cache holds 64 bytes per tile, and the flags one byte per tile.
bool CrvInitMemory()
{
    uint8_t *caches[7];
    uint8_t *flags[7];
    for (int i = 0; i < 7; i++)
        caches[i] = static_cast<uint8_t *>(std::calloc(kTileCacheTiles[i], 64));
    for (int i = 0; i < 7; i++)
        flags[i] = static_cast<uint8_t *>(std::calloc(kTileCacheTiles[i], 1));
    for (int i = 0; i < 7; i++) {
        IPPU.TileCaches[i] = caches[i];
        IPPU.TileCacheFlags[i] = flags[i];
    }
    for (int i = 0; i < 7; i++) {
        if (!caches[i] || !flags[i]) {
            CrvFreeMemory();
            return false;
        }
    }

    // Out of memory is a refusal to start, not an exception through the caller.
    try {
        Memory.ROMBuffer.assign(kROMBufferSize, 0);
        Memory.SRAMBuffer.assign(Memory.SRAMBufferSize, 0);
    } catch (const std::bad_alloc &) {
        CrvFreeMemory();
        return false;
    }
    Memory.SRAM = Memory.SRAMBuffer.data();
    std::memset(Memory.WorkRAM, 0, sizeof Memory.WorkRAM);
    std::memset(Memory.VideoRAM, 0, sizeof Memory.VideoRAM);

    // The first 0x8000 bytes hold the register file and the image follows; the chip memories sit
    // inside the image space at 3 MB, 4 MB and 0x410000.
    Memory.RegisterFile = Memory.ROMBuffer.data();
    Memory.ROM = Memory.ROMBuffer.data() + 0x8000;
    Memory.C4Memory = Memory.ROM + 0x410000;
    Memory.OBC1Memory = Memory.ROM + 0x400000;
    Memory.BSXPSRAM = Memory.ROM + 0x400000;
    Memory.BIOSImage = Memory.ROM + 0x300000;

    SuperFXConfig.RegisterSpace = Memory.RegisterFile + 0x3000;
    // Two RAM banks: the two 64 KB SRAM banks that Map_SuperFXLoROMMap maps at $70-$71.
    SuperFXConfig.RAMBanks = 2;
    SuperFXConfig.RAM = Memory.SRAM;
    SuperFXConfig.ROMBanks = 64;
    SuperFXConfig.ROMData = Memory.ROM;
    return true;
}

void CrvFreeMemory()
{
    // Only the tile caches are freed, then nulled so a repeated call frees nothing twice; the
    // buffer vectors keep their storage.
    Memory.ROM = nullptr;
    for (int i = 0; i < 7; i++) {
        std::free(IPPU.TileCaches[i]);
        std::free(IPPU.TileCacheFlags[i]);
        IPPU.TileCaches[i] = nullptr;
        IPPU.TileCacheFlags[i] = nullptr;
    }
}

size_t CrvHostBytesBehind(const uint8_t *p)
{
    struct Span {
        const uint8_t *start;
        size_t size;
    };
    const Span spans[] = {
        {Memory.ROMBuffer.data(), Memory.ROMBuffer.size()},
        {Memory.SRAMBuffer.data(), Memory.SRAMBuffer.size()},
        {Memory.WorkRAM, sizeof Memory.WorkRAM},
    };
    // Integer comparison lets one pointer be tested against unrelated arrays. For example, p at
    // SRAMBuffer.data() + 0x7FFF0 with 0x80000 bytes gives 0x10; VideoRAM is not a span and gives
    // 0.
    const uintptr_t at = reinterpret_cast<uintptr_t>(p);
    for (const Span &span : spans) {
        const uintptr_t start = reinterpret_cast<uintptr_t>(span.start);
        if (span.start && at >= start && at - start < span.size)
            return span.size - (at - start);
    }
    return 0;
}

void CrvMapRange(MemoryMap &map, uint32_t bank_lo, uint32_t bank_hi, uint32_t addr_lo, uint32_t addr_hi,
                 BlockEntry entry, uint8_t holds_rom)
{
    CrvForEachBlock(bank_lo, bank_hi, addr_lo, addr_hi, [&](uint32_t, uint32_t index) {
        map.ReadBlockMap[index] = entry;
        map.BlockHoldsROM[index] = holds_rom;
    });
}

void CrvClearBlockMaps(MemoryMap &map)
{
    for (uint32_t i = 0; i < 0x1000; i++) {
        map.ReadBlockMap[i] = BlkNone;
        map.WriteBlockMap[i] = BlkNone;
        map.BlockHoldsROM[i] = 0;
    }
}

void CrvMapSystemArea(MemoryMap &map)
{
    for (uint32_t bank : {0x00u, 0x80u}) {
        // Biased by 0, so $80:1234 reads WorkRAM[0x1234].
        CrvMapRange(map, bank, bank + 0x3F, 0x0000, 0x1FFF, CrvHostEntry(map.WorkRAM, 0), 0);
        CrvMapRange(map, bank, bank + 0x3F, 0x2000, 0x3FFF, BlkPPURegisters, 0);
        CrvMapRange(map, bank, bank + 0x3F, 0x4000, 0x5FFF, BlkCPURegisters, 0);
    }
}

void CrvMapWorkRAM(MemoryMap &map)
{
    CrvMapRange(map, 0x7E, 0x7E, 0x0000, 0xFFFF, CrvHostEntry(map.WorkRAM, 0), 0);
    CrvMapRange(map, 0x7F, 0x7F, 0x0000, 0xFFFF, CrvHostEntry(map.WorkRAM + 0x10000, 0), 0);
}

void CrvMapLoROMSRAM(MemoryMap &map)
{
    // Large ROM or SRAM codes keep SRAM to the lower halves, leaving the earlier ROM rows in the
    // upper ones.
    uint32_t upper = (map.ROMSizeCode > 11 || map.SRAMSizeCode > 5) ? 0x7FFF : 0xFFFF;
    CrvMapRange(map, 0x70, 0x7D, 0x0000, upper, BlkLowSRAM, 0);
    if (map.SRAMSizeCode != 0)
        CrvMapRange(map, 0xF0, 0xFF, 0x0000, upper, BlkLowSRAM, 0);
}

void CrvMapDSPBlocks(MemoryMap &map)
{
    auto both = [&](uint32_t bank_lo, uint32_t bank_hi, uint32_t lo, uint32_t hi) {
        CrvMapRange(map, bank_lo, bank_hi, lo, hi, BlkDSP, 0);
        CrvMapRange(map, bank_lo + 0x80, bank_hi + 0x80, lo, hi, BlkDSP, 0);
    };
    // Each range is also mapped 0x80 banks up; types 0 and 4 map the same ranges, and other types
    // map nothing.
    switch (DSPMapInfo.MapType) {
    case 0: both(0x20, 0x3F, 0x8000, 0xFFFF); break;
    case 1: both(0x60, 0x6F, 0x0000, 0x7FFF); break;
    case 2: both(0x00, 0x1F, 0x6000, 0x7FFF); break;
    case 3:
        both(0x20, 0x3F, 0x6000, 0x6FFF);
        both(0x20, 0x3F, 0x8000, 0xBFFF);
        break;
    case 4: both(0x20, 0x3F, 0x8000, 0xFFFF); break;
    case 5: both(0x30, 0x3F, 0x8000, 0xFFFF); break;
    default: break;
    }
}

void CrvMapSetaBlocks(MemoryMap &map)
{
    CrvMapRange(map, 0x60, 0x67, 0x0000, 0x3FFF, BlkSetaDSP, 0);
    CrvMapRange(map, 0x68, 0x6F, 0x0000, 0x7FFF, BlkSetaDSP, 0);
}

void CrvProtectROMFromWrites(MemoryMap &map)
{
    // ROM blocks take BlkNone for writes; every other block writes where it reads, whether host
    // pointer or handler.
    for (uint32_t i = 0; i < 0x1000; i++)
        map.WriteBlockMap[i] = map.BlockHoldsROM[i] ? BlockEntry(BlkNone) : map.ReadBlockMap[i];
}
