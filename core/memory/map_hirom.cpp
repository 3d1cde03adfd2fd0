// Map builders for high-ROM (64 KB per bank), extended, SPC7110, BS and
// SA-1 cartridges.
#include "bridge/core_settings.h"
#include "chips/chip_hooks.h"
#include "memory/map_builders.h"
#include "sa1/sa1.h"

namespace {

// ROM in these banks starts at $8000, so this $6000-$7FFF save RAM overlaps no ROM.
void MapHighSRAM(MemoryMap &map)
{
    CrvMapCode(map, 0x20, 0x3F, 0x6000, 0x7FFF, BlkHighSRAM);
    CrvMapCode(map, 0xA0, 0xBF, 0x6000, 0x7FFF, BlkHighSRAM);
}

// The SA-1 registers and I-RAM that the main CPU sees at $3000-$3FFF.
void MapSA1Registers(MemoryMap &map)
{
    // With host offset 0x3000, address $3000 of each bank reads RegisterFile[0x3000]; both halves
    // also get BW-RAM at $6000-$7FFF.
    for (uint32_t bank : {0x00u, 0x80u}) {
        CrvMapHost(map, bank, bank + 0x3F, 0x3000, 0x3FFF, map.RegisterFile + 0x3000);
        CrvMapCode(map, bank, bank + 0x3F, 0x6000, 0x7FFF, BlkBWRAM);
    }
}

// The SA-1 gets the same entry for reads and writes; the main CPU's write map is instead built by
// CrvProtectROMFromWrites.
void SetSA1Range(uint32_t bank_lo, uint32_t bank_hi, uint32_t addr_lo, uint32_t addr_hi, BlockEntry entry)
{
    CrvForEachBlock(bank_lo, bank_hi, addr_lo, addr_hi, [&](uint32_t, uint32_t index) {
        SA1.ReadMap[index] = entry;
        SA1.WriteMap[index] = entry;
    });
}

// The SA-1 starts from the main CPU's maps and sees its I-RAM at $0000,
// nothing at $1000, the bitmap view of BW-RAM at $60-$6F and no work RAM.
void BuildSA1Maps(MemoryMap &map)
{
    // Copies the main CPU's finished maps, so builders must call this after CrvFinishMap; the SA-1
    // changes below then overwrite parts of the copy.
    for (uint32_t i = 0; i < 0x1000; i++) {
        SA1.ReadMap[i] = map.ReadBlockMap[i];
        SA1.WriteMap[i] = map.WriteBlockMap[i];
    }
    for (uint32_t bank : {0x00u, 0x80u}) {
        // Offset 0x3000 at addr_lo 0 makes SA-1 address $0000 read RegisterFile[0x3000].
        SetSA1Range(bank, bank + 0x3F, 0x0000, 0x0FFF, CrvHostEntry(map.RegisterFile + 0x3000, 0));
        SetSA1Range(bank, bank + 0x3F, 0x1000, 0x1FFF, BlkNone);
    }
    SetSA1Range(0x60, 0x6F, 0x0000, 0xFFFF, BlkBWRAMBitmap);
    SetSA1Range(0x7E, 0x7F, 0x0000, 0xFFFF, BlkNone);
    map.BWRAMWindow = map.SRAM;
}

}  // namespace

// DSP blocks are mapped only when the setting is nonzero, before SRAM and the finishing steps.
void Map_HiROMMap(MemoryMap &map)
{
    CrvMapSystemArea(map);
    CrvMapROMHigh(map, 0x00, 0x3F, 0x8000, 0xFFFF, map.ImageSize);
    CrvMapROMHigh(map, 0x80, 0xBF, 0x8000, 0xFFFF, map.ImageSize);
    CrvMapROMHigh(map, 0x40, 0x7F, 0x0000, 0xFFFF, map.ImageSize);
    CrvMapROMHigh(map, 0xC0, 0xFF, 0x0000, 0xFFFF, map.ImageSize);
    if (CoreSettings.DSP != 0)
        CrvMapDSPBlocks(map);
    MapHighSRAM(map);
    CrvFinishMap(map);
}

void Map_ExtendedHiROMMap(MemoryMap &map)
{
    CrvMapSystemArea(map);
    // The first 4 MiB go to $80-$FF, the remainder from 0x400000 to $00-$7F. Example: a 6 MiB
    // image gives rest 0x200000.
    uint32_t rest = map.ImageSize - 0x400000;
    CrvMapROMHighOffset(map, 0x00, 0x3F, 0x8000, 0xFFFF, rest, 0x400000);
    CrvMapROMHighOffset(map, 0x40, 0x7F, 0x0000, 0xFFFF, rest, 0x400000);
    CrvMapROMHighOffset(map, 0x80, 0xBF, 0x8000, 0xFFFF, 0x400000, 0);
    CrvMapROMHighOffset(map, 0xC0, 0xFF, 0x0000, 0xFFFF, 0x400000, 0);
    MapHighSRAM(map);
    CrvFinishMap(map);
}

void Map_SPC7110HiROMMap(MemoryMap &map)
{
    CrvMapSystemArea(map);
    CrvMapCode(map, 0x00, 0x00, 0x6000, 0x7FFF, BlkHighSRAM);
    CrvMapROMHigh(map, 0x00, 0x0F, 0x8000, 0xFFFF, map.ImageSize);
    CrvMapCode(map, 0x30, 0x30, 0x6000, 0x7FFF, BlkHighSRAM);
    // Banks $40-$4F map the image from 0x600000 only for ROM size codes above 12.
    if (map.ROMSizeCode > 12)
        CrvMapROMHighOffset(map, 0x40, 0x4F, 0x0000, 0xFFFF, map.ImageSize, 0x600000);
    // holds_rom 1 marks the data port and $D0-$FF as ROM, so the write map protects them.
    CrvMapCode(map, 0x50, 0x50, 0x0000, 0xFFFF, BlkSPC7110DataPort, 1);
    CrvMapROMHigh(map, 0x80, 0x8F, 0x8000, 0xFFFF, map.ImageSize);
    CrvMapROMHighOffset(map, 0xC0, 0xCF, 0x0000, 0xFFFF, map.ImageSize, 0);
    CrvMapCode(map, 0xD0, 0xFF, 0x0000, 0xFFFF, BlkSPC7110ROM, 1);
    CrvFinishMap(map);
}

void Map_BSCartHiROMMap(MemoryMap &map)
{
    CrvMapSystemArea(map);
    BSX.MMC[2] = 0x80;
    BSX.MMC[12] = 0x80;
    const MultiCartInfo &mc = map.MultiCart;
    uint32_t size_a = static_cast<uint32_t>(mc.SizeA);
    uint32_t size_b = static_cast<uint32_t>(mc.SizeB);
    // 32-bank groups alternate between part A and part B: $00-$1F A, $20-$3F B, and so on up to
    // $C0-$DF A.
    CrvMapROMHighOffset(map, 0x00, 0x1F, 0x8000, 0xFFFF, size_a, mc.OffsetA);
    CrvMapROMHighOffset(map, 0x20, 0x3F, 0x8000, 0xFFFF, size_b, mc.OffsetB);
    CrvMapROMHighOffset(map, 0x40, 0x5F, 0x0000, 0xFFFF, size_a, mc.OffsetA);
    CrvMapROMHighOffset(map, 0x60, 0x7F, 0x0000, 0xFFFF, size_b, mc.OffsetB);
    CrvMapROMHighOffset(map, 0x80, 0x9F, 0x8000, 0xFFFF, size_a, mc.OffsetA);
    CrvMapROMHighOffset(map, 0xA0, 0xBF, 0x8000, 0xFFFF, size_b, mc.OffsetB);
    CrvMapROMHighOffset(map, 0xC0, 0xDF, 0x0000, 0xFFFF, size_a, mc.OffsetA);

    const uint8_t *pack = map.ROM + mc.OffsetB;
    // The bound keeps the reads up to 0xFF06 inside the ROM buffer; $E0-$FF map part B only when
    // three fixed header bytes match, and otherwise get BlkBSX.
    bool pack_header = mc.OffsetB + 0xFF06 < kMaxImageSize && pack[0xFF00] == 0x4D && pack[0xFF02] == 0x50 &&
                       (pack[0xFF06] & 0xF0) == 0x70;
    if (pack_header)
        CrvMapROMHighOffset(map, 0xE0, 0xFF, 0x0000, 0xFFFF, size_b, mc.OffsetB);
    else
        CrvMapCode(map, 0xE0, 0xFF, 0x0000, 0xFFFF, BlkBSX);
    MapHighSRAM(map);
    CrvFinishMap(map);
}

void Map_SA1LoROMMap(MemoryMap &map)
{
    CrvMapSystemArea(map);
    CrvMapROMLow(map, 0x00, 0x3F, 0x8000, 0xFFFF, map.ImageSize);
    CrvMapROMLow(map, 0x80, 0xBF, 0x8000, 0xFFFF, map.ImageSize);
    CrvMapROMHighOffset(map, 0xC0, 0xFF, 0x0000, 0xFFFF, map.ImageSize, 0);
    MapSA1Registers(map);
    // Fifteen banks: $4F stays unmapped.
    for (uint32_t bank = 0x40; bank <= 0x4E; bank++)
        CrvMapHost(map, bank, bank, 0x0000, 0xFFFF, map.SRAM + (bank & 3) * 0x10000);
    // The SA-1 maps copy the finished main maps, so finishing comes first; the SA-1 then sees all
    // of $40-$4F, $4F included, as BlkSA1SRAM.
    CrvFinishMap(map);
    BuildSA1Maps(map);
    SetSA1Range(0x40, 0x4F, 0x0000, 0xFFFF, BlkSA1SRAM);
}

void Map_BSSA1LoROMMap(MemoryMap &map)
{
    CrvMapSystemArea(map);
    const MultiCartInfo &mc = map.MultiCart;
    uint32_t size_a = static_cast<uint32_t>(mc.SizeA);
    CrvMapROMLowOffset(map, 0x00, 0x3F, 0x8000, 0xFFFF, size_a, mc.OffsetA);
    CrvMapROMLowOffset(map, 0x80, 0xBF, 0x8000, 0xFFFF, size_a, mc.OffsetA);
    CrvMapROMHighOffset(map, 0xC0, 0xFF, 0x0000, 0xFFFF, size_a, mc.OffsetA);
    MapSA1Registers(map);
    for (uint32_t bank = 0x40; bank <= 0x7F; bank++)
        CrvMapHost(map, bank, bank, 0x0000, 0xFFFF, map.SRAM + (bank & 1) * 0x10000);
    CrvFinishMap(map);
    BuildSA1Maps(map);
}
