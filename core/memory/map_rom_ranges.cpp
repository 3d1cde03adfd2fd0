// The mirroring rule and the range steps that every map builder shares.
#include "memory/map_builders.h"

uint32_t CrvMirrorOffset(uint32_t size, uint32_t offset)
{
    // Written as a loop: each step strips the highest bit of the offset and,
    // once the image is larger than that bit, moves into the image's rest.
    uint32_t base = 0;
    while (size != 0 && offset >= size) {
        uint32_t top = 0x80000000u;
        while (!(offset & top))
            top >>= 1;
        offset -= top;
        if (size > top) {
            base += top;
            size -= top;
        }
    }
    return size == 0 ? base : base + offset;
}

namespace {

// Maps image bytes block by block: in bank b the block at 16-bit address a
// reads ROM[bank_base(b) + (a & window)].
template <typename BankBase>
void MapROMBlocks(MemoryMap &map, uint32_t bank_lo, uint32_t bank_hi, uint32_t addr_lo, uint32_t addr_hi,
                  uint32_t window, BankBase bank_base)
{
    CrvForEachBlock(bank_lo, bank_hi, addr_lo, addr_hi, [&](uint32_t bank, uint32_t index) {
        uint32_t start = (index & 0xF) << 12;
        map.ReadBlockMap[index] = CrvHostEntry(map.ROM + bank_base(bank) + (start & window), start);
        map.BlockHoldsROM[index] = 1;
    });
}

}  // namespace

void CrvMapROMLow(MemoryMap &map, uint32_t bank_lo, uint32_t bank_hi, uint32_t addr_lo, uint32_t addr_hi, uint32_t size)
{
    MapROMBlocks(map, bank_lo, bank_hi, addr_lo, addr_hi, 0x7FFF,
                 [size](uint32_t b) { return CrvMirrorOffset(size, (b & 0x7F) * 0x8000); });
}

void CrvMapROMLowOffset(MemoryMap &map, uint32_t bank_lo, uint32_t bank_hi, uint32_t addr_lo, uint32_t addr_hi,
                        uint32_t size, uint32_t offset)
{
    MapROMBlocks(map, bank_lo, bank_hi, addr_lo, addr_hi, 0x7FFF,
                 [=](uint32_t b) { return offset + CrvMirrorOffset(size, (b - bank_lo) * 0x8000); });
}

void CrvMapROMHigh(MemoryMap &map, uint32_t bank_lo, uint32_t bank_hi, uint32_t addr_lo, uint32_t addr_hi,
                   uint32_t size)
{
    MapROMBlocks(map, bank_lo, bank_hi, addr_lo, addr_hi, 0xFFFF,
                 [size](uint32_t b) { return CrvMirrorOffset(size, b * 0x10000); });
}

void CrvMapROMHighOffset(MemoryMap &map, uint32_t bank_lo, uint32_t bank_hi, uint32_t addr_lo, uint32_t addr_hi,
                         uint32_t size, uint32_t offset)
{
    MapROMBlocks(map, bank_lo, bank_hi, addr_lo, addr_hi, 0xFFFF,
                 [=](uint32_t b) { return offset + CrvMirrorOffset(size, (b - bank_lo) * 0x10000); });
}

void CrvMapCode(MemoryMap &map, uint32_t bank_lo, uint32_t bank_hi, uint32_t addr_lo, uint32_t addr_hi, MapCode code,
                uint8_t holds_rom)
{
    CrvMapRange(map, bank_lo, bank_hi, addr_lo, addr_hi, code, holds_rom);
}

void CrvMapHost(MemoryMap &map, uint32_t bank_lo, uint32_t bank_hi, uint32_t addr_lo, uint32_t addr_hi, uint8_t *host)
{
    CrvMapRange(map, bank_lo, bank_hi, addr_lo, addr_hi, CrvHostEntry(host, addr_lo), 0);
}
