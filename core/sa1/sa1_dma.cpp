// The SA-1's DMA unit: the normal copy between ROM, BW-RAM and I-RAM, and
// type 2 character conversion, pixels fed row by row through $2240-$224F
// into tiles in I-RAM. Type 1 runs inside the main CPU's DMA.
#include <algorithm>
#include <cstring>

#include "sa1/sa1.h"
#include "sa1/sa1_internal.h"

namespace {

inline uint8_t *IRAM() { return Memory.RegisterFile + 0x3000; }

// A run in the cartridge's BW-RAM ends with it.
inline size_t BWRAMRoom(uint32_t offset)
{
    return std::min(static_cast<size_t>(Memory.SRAMMask) + 1 - offset, CrvHostBytesBehind(Memory.SRAM + offset));
}

inline uint32_t DepthOf(uint8_t control)
{
    switch (control & 3) {
    case 0: return 8;
    case 1: return 4;
    default: return 2;
    }
}

}  // namespace

void CrvRunSA1NormalDMA()
{
    const uint8_t *rf = Memory.RegisterFile;
    const uint8_t control = rf[0x2230];
    const uint32_t s = rf[0x2232] | (rf[0x2233] << 8);
    const uint32_t d = rf[0x2235] | (rf[0x2236] << 8) | (static_cast<uint32_t>(rf[0x2237]) << 16);
    uint32_t n = rf[0x2238] | (rf[0x2239] << 8);
    const uint32_t mask = Memory.SRAMMask;

    const uint8_t *src;
    size_t src_room;
    switch (control & 3) {
    case 1: {
        const uint32_t offset = (s | (static_cast<uint32_t>(rf[0x2234]) << 16)) & mask;
        src = Memory.SRAM + offset;
        src_room = BWRAMRoom(offset);
        n &= mask;
        break;
    }
    case 2:
    case 3:
        src = IRAM() + (s & 0x3FF);
        src_room = CrvHostBytesBehind(src);
        n &= 0x3FF;
        break;
    default: {
        const BlockEntry e = SA1.ReadMap[CrvBlockOf(s | (static_cast<uint32_t>(rf[0x2234]) << 16))];
        src = (e >= BlkFirstHostPointer ? CrvEntryPointer(e) : Memory.ROM) + s;
        src_room = CrvHostBytesBehind(src);
        break;
    }
    }

    uint8_t *dst;
    size_t dst_room;
    if (control & 0x04) {
        const uint32_t offset = d & mask;
        dst = Memory.SRAM + offset;
        dst_room = BWRAMRoom(offset);
        n &= mask;
        CPU.SRAMDirty = 1;
    } else {
        dst = IRAM() + (d & 0x3FF);
        dst_room = CrvHostBytesBehind(dst);
        n &= 0x3FF;
    }

    // Runs stop at the end of the memory they are in, source or destination.
    const size_t count = std::min({static_cast<size_t>(n), src_room, dst_room});
    if (count)
        std::memmove(dst, src, count);
    CrvRaiseSA1Interrupt(0x20);
}

void CrvStepSA1CharConversion2()
{
    const uint8_t *rf = Memory.RegisterFile;
    const uint32_t pair = SA1.in_char_dma & 7;
    std::memcpy(CrvSA1ConversionArea() + 16 * pair, rf + 0x2240, 16);
    const uint32_t c = pair + 1;
    SA1.in_char_dma = static_cast<uint8_t>(c & 7);
    if (c == 4 || c == 8)
        CrvRunSA1CharConversion2();
}

void CrvRunSA1CharConversion2()
{
    const uint8_t *rf = Memory.RegisterFile;
    const uint32_t depth = DepthOf(rf[0x2231]);
    // After the eighth row pair the second tile, right behind the first.
    const uint32_t half = SA1.in_char_dma == 0 ? 1 : 0;
    uint8_t *tile = IRAM() + ((static_cast<uint32_t>(rf[0x2236] & 7) << 8) | rf[0x2235]) + half * 8 * depth;
    const uint8_t *rows = CrvSA1ConversionArea() + 64 * half;
    for (uint32_t r = 0; r < 8; r++)
        CrvWritePlanarRow(rows + 8 * r, depth, r, tile);
}
