// The SA-1's bus: its own block maps, BW-RAM addressed linearly, through
// its window and as a bitmap, the cost of each access and the program fetch
// base.
#include "memory/bus.h"
#include "sa1/sa1.h"
#include "sa1/sa1_internal.h"

namespace {

// BW-RAM as the SA-1 addresses it.
constexpr uint32_t kBWRAMMask = 0x3FFFF;

// Byte and bit position of pixel n of the bitmap view.
struct BitmapPixel {
    // Offset into BW-RAM, wrapped to the 256 KB the SA-1 addresses.
    uint32_t byte;
    uint8_t shift;
    uint8_t mask;
};

// Format 2 packs four 2-bit pixels into a byte, and any other format is taken as two 4-bit pixels,
// low pixel in the low bits. Example: pixel 7 at 2 bits is byte 1, shift 6, mask 3; at 4 bits it
// is byte 3, shift 4, mask 0x0F.
inline BitmapPixel LocatePixel(uint32_t n)
{
    if (SA1.VirtualBitmapFormat == 2)
        return {(n >> 2) & kBWRAMMask, static_cast<uint8_t>((n & 3) * 2), 0x03};
    return {(n >> 1) & kBWRAMMask, static_cast<uint8_t>((n & 1) * 4), 0x0F};
}

inline uint8_t ReadPixel(const uint8_t *base, uint32_t n)
{
    const BitmapPixel p = LocatePixel(n);
    return static_cast<uint8_t>((base[p.byte] >> p.shift) & p.mask);
}

// Only the pixel's own bits change, so neighbours in the same byte keep their values; bits of v
// above the mask are dropped.
inline void WritePixel(uint8_t *base, uint32_t n, uint8_t v)
{
    const BitmapPixel p = LocatePixel(n);
    uint8_t &b = base[p.byte];
    b = static_cast<uint8_t>((b & ~(p.mask << p.shift)) | ((v & p.mask) << p.shift));
}

// The window starts at $6000, so $6000 is pixel 0 and $6005 is pixel 5 of the window's bank.
inline uint32_t WindowPixel(uint32_t a) { return (a & 0xFFFF) - 0x6000; }

}  // namespace

// Accesses that block entries below BlkFirstHostPointer route here. The register page and unmapped
// places cost one SA-1 cycle, and every BW-RAM view costs two. Unmapped reads return the last
// open-bus byte.
uint8_t CrvReadSA1BusCode(BlockEntry e, uint32_t a)
{
    const int32_t one = CrvSA1OneCycle();
    switch (e) {
    case BlkPPURegisters: SA1.Cycles += one; return CrvReadSA1Register(static_cast<uint16_t>(a));
    case BlkLowSRAM:
    case BlkHighSRAM:
    case BlkSA1SRAM: SA1.Cycles += 2 * one; return Memory.SRAM[a & kBWRAMMask];
    // The window is 8 KB, so only the low 13 bits select the byte.
    case BlkBWRAM: SA1.Cycles += 2 * one; return SA1.BWRAMWindow[a & 0x1FFF];
    case BlkBWRAMBitmap: SA1.Cycles += 2 * one; return ReadPixel(Memory.SRAM, a);
    case BlkBWRAMBitmapWindow: SA1.Cycles += 2 * one; return ReadPixel(SA1.BWRAMWindow, WindowPixel(a));
    default: SA1.Cycles += one; return SA1OpenBus;
    }
}

// Writes cost what reads of the same place cost.
void CrvWriteSA1BusCode(BlockEntry e, uint8_t v, uint32_t a)
{
    const int32_t one = CrvSA1OneCycle();
    switch (e) {
    case BlkPPURegisters:
        SA1.Cycles += one;
        CrvWriteSA1Register(v, static_cast<uint16_t>(a));
        break;
    case BlkLowSRAM:
    case BlkHighSRAM:
    case BlkSA1SRAM:
        SA1.Cycles += 2 * one;
        Memory.SRAM[a & kBWRAMMask] = v;
        // Every BW-RAM view marks save RAM as changed, including bitmap writes that leave the
        // byte's value the same.
        CPU.SRAMDirty = 1;
        break;
    case BlkBWRAM:
        SA1.Cycles += 2 * one;
        SA1.BWRAMWindow[a & 0x1FFF] = v;
        CPU.SRAMDirty = 1;
        break;
    case BlkBWRAMBitmap:
        SA1.Cycles += 2 * one;
        WritePixel(Memory.SRAM, a, v);
        CPU.SRAMDirty = 1;
        break;
    case BlkBWRAMBitmapWindow:
        SA1.Cycles += 2 * one;
        WritePixel(SA1.BWRAMWindow, WindowPixel(a), v);
        CPU.SRAMDirty = 1;
        break;
    // Writes to unmapped places are dropped but still take their cycle.
    default: SA1.Cycles += one; break;
    }
}

uint8_t CrvReadSA1BusByte(uint32_t address) { return CrvReadSA1Byte(address); }

void CrvWriteSA1BusByte(uint8_t value, uint32_t address) { CrvWriteSA1Byte(value, address); }

// A word that stays inside one host-memory block is loaded at once for two cycles, and the open
// bus gets its low byte. At an edge, or off host memory, it goes byte by byte, so each byte is
// charged and mapped on its own.
uint16_t CrvReadSA1BusWord(uint32_t a, uint8_t wrap)
{
    const CrvWrapMode w = static_cast<CrvWrapMode>(wrap);
    if (!CrvWordAtEdge(a, w)) {
        const BlockEntry e = SA1.ReadMap[CrvBlockOf(a)];
        if (e >= BlkFirstHostPointer) {
            const uint16_t v = CrvLoadHostWord(CrvEntryPointer(e) + (a & 0xFFFF));
            SA1.Cycles += 2 * CrvSA1OneCycle();
            SA1OpenBus = static_cast<uint8_t>(v);
            return v;
        }
    }
    const uint8_t lo = CrvReadSA1Byte(a);
    SA1OpenBus = lo;
    const uint8_t hi = CrvReadSA1Byte(CrvWordSecondAddress(a, w));
    return static_cast<uint16_t>(lo | (hi << 8));
}

// Host memory is written at once and order does not matter there. Otherwise order decides which
// byte's write runs first, so register side effects happen in that order.
void CrvWriteSA1BusWord(uint16_t v, uint32_t a, uint8_t wrap, uint8_t order)
{
    const CrvWrapMode w = static_cast<CrvWrapMode>(wrap);
    if (!CrvWordAtEdge(a, w)) {
        const BlockEntry e = SA1.WriteMap[CrvBlockOf(a)];
        if (e >= BlkFirstHostPointer) {
            CrvStoreHostWord(CrvEntryPointer(e) + (a & 0xFFFF), v);
            SA1.Cycles += 2 * CrvSA1OneCycle();
            return;
        }
    }
    const uint32_t second = CrvWordSecondAddress(a, w);
    if (order == WriteLowFirst) {
        CrvWriteSA1Byte(static_cast<uint8_t>(v), a);
        CrvWriteSA1Byte(static_cast<uint8_t>(v >> 8), second);
    } else {
        CrvWriteSA1Byte(static_cast<uint8_t>(v >> 8), second);
        CrvWriteSA1Byte(static_cast<uint8_t>(v), a);
    }
}

// FetchBase is indexed by the 16-bit PC, so it points at the start of the bank's 64 KB. A null
// base makes StepOne fetch through the bus with the slow table.
void CrvSetSA1ProgramFetchBase(uint32_t address)
{
    const uint32_t a = address & 0xFFFFFF;
    SA1Registers.PC.PBPC = a;
    SA1.ShiftedPB = a & 0xFF0000;

    // BW-RAM, linear or through the window, runs at half speed.
    const int32_t one = CrvSA1OneCycle();
    // Example: $40:1234 (banks $40-$7F) and $00:6123 are slow, but $C0:6000 is not, because bit 22
    // is set and the bank is not $40-$7F.
    const bool slow = (a & 0xC00000) == 0x400000 || (a & 0x40E000) == 0x6000;
    SA1.MemSpeed = slow ? static_cast<int32_t>(CoreSettings.ExtraSlowAccessCycles) : one;
    SA1.MemSpeedx2 = 2 * SA1.MemSpeed;

    const BlockEntry e = SA1.ReadMap[CrvBlockOf(a)];
    // SA-1 SRAM picks its 64 KB bank of save RAM by address bits 16-17. The window base is set up
    // so that PC values from $6000 reach the window's first byte.
    if (e >= BlkFirstHostPointer)
        SA1.FetchBase = CrvEntryPointer(e);
    else if (e == BlkSA1SRAM)
        SA1.FetchBase = Memory.SRAM + (a & 0x30000);
    else if (e == BlkBWRAM)
        SA1.FetchBase = CrvEntryPointer(CrvHostEntry(SA1.BWRAMWindow, (a & 0x8000) + 0x6000));
    else
        SA1.FetchBase = nullptr;
}
