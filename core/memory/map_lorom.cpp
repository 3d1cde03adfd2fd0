// Map builders for low-ROM cartridges (32 KB of image per bank).
#include <cstring>

#include "bridge/core_settings.h"
#include "chips/chip_hooks.h"
#include "memory/map_builders.h"

namespace {

// Maps plain low ROM: the upper halves of $00-$3F and $80-$BF, and whole banks $40-$7F and
// $C0-$FF. Each bank reads image offset (bank & $7F) * $8000, mirrored past the image. The 0x7FFF
// window gives both halves of a whole bank the same 32 KB, and bank $85 reads the same bytes as
// $05, from 0x28000.
void MapLoROMRows(MemoryMap &map)
{
    CrvMapROMLow(map, 0x00, 0x3F, 0x8000, 0xFFFF, map.ImageSize);
    CrvMapROMLow(map, 0x80, 0xBF, 0x8000, 0xFFFF, map.ImageSize);
    CrvMapROMLow(map, 0x40, 0x7F, 0x0000, 0xFFFF, map.ImageSize);
    CrvMapROMLow(map, 0xC0, 0xFF, 0x0000, 0xFFFF, map.ImageSize);
}

// Three 1 MB parts: the last one appears in $80-$9F, the middle one twice.
void MapROM24MBSRows(MemoryMap &map)
{
    // Each row is 32 banks of 32 KB, exactly 1 MB, so no offset mirrors: bank $25 reads from
    // 0x100000 + 5 * 0x8000 = 0x128000.
    CrvMapROMLowOffset(map, 0x00, 0x1F, 0x8000, 0xFFFF, 0x100000, 0);
    CrvMapROMLowOffset(map, 0x20, 0x3F, 0x8000, 0xFFFF, 0x100000, 0x100000);
    CrvMapROMLowOffset(map, 0x80, 0x9F, 0x8000, 0xFFFF, 0x100000, 0x200000);
    CrvMapROMLowOffset(map, 0xA0, 0xBF, 0x8000, 0xFFFF, 0x100000, 0x100000);
}

}  // namespace

// Later range calls overwrite earlier ones block by block. So the order is: system area and ROM
// first, then at most one coprocessor, then battery RAM over the ROM in $70-$7D. The else-if chain
// puts DSP before C4, OBC1 and Seta.
void Map_LoROMMap(MemoryMap &map)
{
    CrvMapSystemArea(map);
    MapLoROMRows(map);
    if (CoreSettings.DSP != 0) {
        CrvMapDSPBlocks(map);
    } else if (CoreSettings.C4) {
        CrvMapCode(map, 0x00, 0x3F, 0x6000, 0x7FFF, BlkC4);
        CrvMapCode(map, 0x80, 0xBF, 0x6000, 0x7FFF, BlkC4);
    } else if (CoreSettings.OBC1) {
        CrvMapCode(map, 0x00, 0x3F, 0x6000, 0x7FFF, BlkOBC1);
        CrvMapCode(map, 0x80, 0xBF, 0x6000, 0x7FFF, BlkOBC1);
    } else if (CoreSettings.Seta == 3) {
        // This window lies inside the PPU register range that CrvMapSystemArea set, and it
        // replaces that range only because it is mapped later.
        CrvMapCode(map, 0x00, 0x3F, 0x3000, 0x3FFF, BlkST018);
        CrvMapCode(map, 0x80, 0xBF, 0x3000, 0x3FFF, BlkST018);
    }
    CrvMapLoROMSRAM(map);
    CrvFinishMap(map);
}

void Map_NoMAD1LoROMMap(MemoryMap &map)
{
    CrvMapSystemArea(map);
    MapLoROMRows(map);
    // Every whole bank of $70-$7F and $F0-$FF gets the SRAM handler, whatever the SRAM size code,
    // unlike CrvMapLoROMSRAM.
    CrvMapCode(map, 0x70, 0x7F, 0x0000, 0xFFFF, BlkLowSRAM);
    CrvMapCode(map, 0xF0, 0xFF, 0x0000, 0xFFFF, BlkLowSRAM);
    CrvFinishMap(map);
}

void Map_JumboLoROMMap(MemoryMap &map)
{
    CrvMapSystemArea(map);
    // Chosen for images over 4 MB; parts above the image read the zero
    // padding of the image space.
    CrvMapROMLowOffset(map, 0x00, 0x3F, 0x8000, 0xFFFF, map.ImageSize - 0x400000, 0x400000);
    // Each row of 64 banks spans 2 MB. With a 6 MB image this size is 0, for which CrvMirrorOffset
    // returns 0, so every bank of $40-$7F reads the 32 KB at 0x600000.
    CrvMapROMLowOffset(map, 0x40, 0x7F, 0x0000, 0xFFFF, map.ImageSize - 0x600000, 0x600000);
    // $80-$BF and $C0-$FF together show the first 4 MB (0x000000-0x1FFFFF, then
    // 0x200000-0x3FFFFF), so the 0x400000 size never mirrors.
    CrvMapROMLowOffset(map, 0x80, 0xBF, 0x8000, 0xFFFF, 0x400000, 0);
    CrvMapROMLowOffset(map, 0xC0, 0xFF, 0x0000, 0xFFFF, 0x400000, 0x200000);
    CrvMapLoROMSRAM(map);
    CrvFinishMap(map);
}

void Map_ROM24MBSLoROMMap(MemoryMap &map)
{
    CrvMapSystemArea(map);
    MapROM24MBSRows(map);
    CrvMapLoROMSRAM(map);
    CrvFinishMap(map);
}

void Map_SRAM512KLoROMMap(MemoryMap &map)
{
    CrvMapSystemArea(map);
    MapLoROMRows(map);
    // Four 64 KB windows, 32 KB apart, so neighbouring banks overlap.
    for (uint32_t bank = 0x70; bank <= 0x73; bank++)
        CrvMapHost(map, bank, bank, 0x0000, 0xFFFF, map.SRAM + (bank - 0x70) * 0x8000);
    // Banks $70-$73 read SRAM through host entries, not the SRAM handler; bank $73 ends at SRAM
    // byte 0x18000 + 0xFFFF = 0x27FFF.
    CrvFinishMap(map);
}

void Map_SDD1LoROMMap(MemoryMap &map)
{
    CrvMapSystemArea(map);
    CrvMapROMLow(map, 0x00, 0x3F, 0x8000, 0xFFFF, map.ImageSize);
    CrvMapROMLow(map, 0x80, 0xBF, 0x8000, 0xFFFF, map.ImageSize);
    // Offsets count from bank_lo at 64 KB per bank, so $60 and $C0 both start at image offset 0.
    // In a large enough image, $C1:1234 reads byte 0x11234.
    CrvMapROMHighOffset(map, 0x60, 0x7F, 0x0000, 0xFFFF, map.ImageSize, 0);
    CrvMapROMHighOffset(map, 0xC0, 0xFF, 0x0000, 0xFFFF, map.ImageSize, 0);
    // Only the lower halves of $70-$7F; their upper halves keep the high ROM set just above.
    CrvMapCode(map, 0x70, 0x7F, 0x0000, 0x7FFF, BlkLowSRAM);
    CrvMapCode(map, 0xA0, 0xBF, 0x6000, 0x7FFF, BlkLowSRAM);
    CrvFinishMap(map);
}

void Map_SetaDSPLoROMMap(MemoryMap &map)
{
    CrvMapSystemArea(map);
    CrvMapROMLow(map, 0x00, 0x7F, 0x8000, 0xFFFF, map.ImageSize);
    CrvMapROMLow(map, 0x80, 0xFF, 0x8000, 0xFFFF, map.ImageSize);
    CrvMapSetaBlocks(map);
    CrvMapLoROMSRAM(map);
    CrvFinishMap(map);
}

void Map_SuperFXLoROMMap(MemoryMap &map)
{
    CrvMapSystemArea(map);

    // The Super FX sees its banks $00-$3F from 8 MB on: each 32 KB part of
    // the first 2 MB twice, as one 64 KB bank.
    uint8_t *rom = map.ROM;
    // Pass k takes the 64 KB at k * 0x10000. Its first 32 KB fill both halves of bank 2k from 8 MB
    // on, and its second 32 KB fill bank 2k + 1. For k = 1, image 0x10000-0x17FFF lands at
    // 0x820000 and 0x828000.
    for (uint32_t k = 0; k < 32; k++) {
        uint8_t *even = rom + 0x800000 + 2 * k * 0x10000;
        uint8_t *odd = rom + 0x800000 + (2 * k + 1) * 0x10000;
        std::memmove(even, rom + k * 0x10000, 0x8000);
        std::memmove(even + 0x8000, rom + k * 0x10000, 0x8000);
        std::memmove(odd, rom + k * 0x10000 + 0x8000, 0x8000);
        std::memmove(odd + 0x8000, rom + k * 0x10000 + 0x8000, 0x8000);
    }

    // Over 2 MB the high rows run to $FF, and the $F0-$F1 SRAM windows below are skipped.
    bool large = map.ImageSize > 0x200000;
    CrvMapROMLow(map, 0x00, 0x3F, 0x8000, 0xFFFF, map.ImageSize);
    CrvMapROMLow(map, 0x80, 0xBF, 0x8000, 0xFFFF, map.ImageSize);
    CrvMapROMHighOffset(map, 0x40, 0x5F, 0x0000, 0xFFFF, map.ImageSize, 0);
    CrvMapROMHighOffset(map, 0xC0, large ? 0xFF : 0xDF, 0x0000, 0xFFFF, map.ImageSize, 0);
    // The entry is biased by $6000, so every bank shares the first 8 KB: $00:7123 reads SRAM byte
    // 0x1123.
    CrvMapHost(map, 0x00, 0x3F, 0x6000, 0x7FFF, map.SRAM);
    CrvMapHost(map, 0x80, 0xBF, 0x6000, 0x7FFF, map.SRAM);
    for (uint32_t bank = 0x70; bank <= 0x71; bank++)
        CrvMapHost(map, bank, bank, 0x0000, 0xFFFF, map.SRAM + (bank - 0x70) * 0x10000);
    if (!large) {
        for (uint32_t bank = 0xF0; bank <= 0xF1; bank++)
            CrvMapHost(map, bank, bank, 0x0000, 0xFFFF, map.SRAM + (bank - 0xF0) * 0x10000);
    }
    CrvFinishMap(map);
}

void Map_BSCartLoROMMap(MemoryMap &map, bool split_24mbit)
{
    CrvMapSystemArea(map);
    BSX.MMC[2] = 0x00;
    BSX.MMC[12] = 0x80;
    if (split_24mbit) {
        MapROM24MBSRows(map);
    } else {
        CrvMapROMLow(map, 0x00, 0x3F, 0x8000, 0xFFFF, map.ImageSize);
        CrvMapROMLow(map, 0x80, 0xBF, 0x8000, 0xFFFF, map.ImageSize);
        CrvMapROMLow(map, 0x40, 0x7F, 0x0000, 0x7FFF, map.ImageSize);
        CrvMapROMLow(map, 0xC0, 0xFF, 0x0000, 0x7FFF, map.ImageSize);
    }
    CrvMapLoROMSRAM(map);
    // Mapped after battery RAM, so the BSX handler replaces whatever $C0-$EF held; $F0-$FF keep
    // what CrvMapLoROMSRAM gave them.
    CrvMapCode(map, 0xC0, 0xEF, 0x0000, 0xFFFF, BlkBSX);
    CrvFinishMap(map);
}

void Map_SufamiTurboLoROMMap(MemoryMap &map)
{
    CrvMapSystemArea(map);
    const MultiCartInfo &mc = map.MultiCart;
    uint32_t size_a = static_cast<uint32_t>(mc.SizeA);
    uint32_t size_b = static_cast<uint32_t>(mc.SizeB);
    // The BIOS: 1 MB of banks mirrored over 256 KB, so it appears four times and bank $08 reads
    // offset 0 again.
    CrvMapROMLow(map, 0x00, 0x1F, 0x8000, 0xFFFF, 0x40000);
    CrvMapROMLow(map, 0x80, 0x9F, 0x8000, 0xFFFF, 0x40000);
    // Each slot mirrors over its own size from its buffer offset; with size 0, every bank reads
    // the 32 KB at the offset.
    CrvMapROMLowOffset(map, 0x20, 0x3F, 0x8000, 0xFFFF, size_a, mc.OffsetA);
    CrvMapROMLowOffset(map, 0xA0, 0xBF, 0x8000, 0xFFFF, size_a, mc.OffsetA);
    CrvMapROMLowOffset(map, 0x40, 0x5F, 0x8000, 0xFFFF, size_b, mc.OffsetB);
    CrvMapROMLowOffset(map, 0xC0, 0xDF, 0x8000, 0xFFFF, size_b, mc.OffsetB);
    if (mc.SRAMSizeCodeA != 0) {
        CrvMapCode(map, 0x60, 0x63, 0x8000, 0xFFFF, BlkLowSRAM);
        CrvMapCode(map, 0xE0, 0xE3, 0x8000, 0xFFFF, BlkLowSRAM);
    }
    if (mc.SRAMSizeCodeB != 0) {
        CrvMapCode(map, 0x70, 0x73, 0x8000, 0xFFFF, BlkSubCartSRAM);
        CrvMapCode(map, 0xF0, 0xF3, 0x8000, 0xFFFF, BlkSubCartSRAM);
    }
    CrvFinishMap(map);
}

void Map_SufamiTurboPseudoLoROMMap(MemoryMap &map)
{
    CrvMapSystemArea(map);
    CrvMapROMLow(map, 0x00, 0x1F, 0x8000, 0xFFFF, 0x40000);
    CrvMapROMLow(map, 0x80, 0x9F, 0x8000, 0xFFFF, 0x40000);
    CrvMapROMLowOffset(map, 0x20, 0x3F, 0x8000, 0xFFFF, 0x100000, 0x100000);
    CrvMapROMLowOffset(map, 0xA0, 0xBF, 0x8000, 0xFFFF, 0x100000, 0x100000);
    CrvMapROMLowOffset(map, 0x40, 0x5F, 0x8000, 0xFFFF, 0x100000, 0x200000);
    CrvMapROMLowOffset(map, 0xC0, 0xDF, 0x8000, 0xFFFF, 0x100000, 0x200000);
    // The host entries are biased by $8000: $60:8000 reads SRAM byte 0 and $70:8000 reads SRAM
    // byte 0x4000.
    CrvMapHost(map, 0x60, 0x63, 0x8000, 0xFFFF, map.SRAM);
    CrvMapHost(map, 0xE0, 0xE3, 0x8000, 0xFFFF, map.SRAM);
    CrvMapHost(map, 0x70, 0x73, 0x8000, 0xFFFF, map.SRAM + 0x4000);
    CrvMapHost(map, 0xF0, 0xF3, 0x8000, 0xFFFF, map.SRAM + 0x4000);
    CrvFinishMap(map);
}
