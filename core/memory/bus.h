// The main CPU's view of its 24-bit bus: byte and word accessors with their
// cycle costs, open bus and the word wrap rules.
#pragma once
#include <cstdint>
#include <cstring>

#include "bridge/core_settings.h"
#include "chips/chip_hooks.h"
#include "cpu/cpu_io.h"
#include "cpu/cpu_state.h"
#include "memory/memmap.h"
#include "ppu/ppu_io.h"

enum CrvWrapMode : uint8_t {
    WrapNone = 0,
    WrapBank = 1,
    WrapPage = 2,
};

enum CrvWriteOrder : uint8_t {
    WriteLowFirst = 0,
    WriteHighFirst = 1,
};

// Master cycles of one access, by address bits alone.
inline int32_t CrvAccessSpeed(uint32_t a)
{
    if (a & 0x408000) {
        if (a & 0x800000)
            return CPU.FastROMSpeed;
        return CoreSettings.SlowAccessCycles;
    }
    if ((a + 0x6000) & 0x4000)
        return CoreSettings.SlowAccessCycles;
    if ((a & 0x7E00) == 0x4000)
        return CoreSettings.ExtraSlowAccessCycles;
    return CoreSettings.FastAccessCycles;
}

// The bus's cycle charge: nothing is charged while DMA keeps its own time.
inline void CrvBusCharge(int32_t n)
{
    if (!CPU.InDMAorHDMA)
        CrvAddCycles(n);
}

// Battery-RAM offsets for low-ROM and high-ROM addressing.
constexpr uint32_t CrvLowSRAMOffset(uint32_t a) { return ((a >> 1) & 0x7F8000) | (a & 0x7FFF); }
constexpr uint32_t CrvHighSRAMOffset(uint32_t a) { return (a & 0x7FFF) - 0x6000 + ((a >> 3) & 0x3E000); }

inline uint16_t CrvLoadHostWord(const uint8_t *p)
{
    uint16_t w;
    std::memcpy(&w, p, 2);
    return w;
}

inline void CrvStoreHostWord(uint8_t *p, uint16_t w) { std::memcpy(p, &w, 2); }

// Rarely taken paths of the accessors live out of line. The byte handlers
// also keep the PPU's own registers ($2100-$21FF) off the bus while DMA runs:
// reads give OpenBus, writes are dropped (and the charge is nothing then).
uint8_t CrvReadBusHandlerByte(BlockEntry e, uint32_t a);
void CrvWriteBusHandlerByte(BlockEntry e, uint8_t v, uint32_t a);
uint16_t CrvReadBusWordSlow(BlockEntry e, uint32_t a, int32_t n);
void CrvWriteBusWordSlow(BlockEntry e, uint16_t v, uint32_t a, int32_t n, CrvWriteOrder order);

inline uint8_t CrvReadBusByte(uint32_t a)
{
    BlockEntry e = Memory.ReadBlockMap[CrvBlockOf(a)];
    int32_t n = CrvAccessSpeed(a);
    uint8_t b = e >= BlkFirstHostPointer ? CrvEntryPointer(e)[a & 0xFFFF] : CrvReadBusHandlerByte(e, a);
    CrvBusCharge(n);
    return b;
}

inline void CrvWriteBusByte(uint8_t v, uint32_t a)
{
    BlockEntry e = Memory.WriteBlockMap[CrvBlockOf(a)];
    int32_t n = CrvAccessSpeed(a);
    if (e >= BlkFirstHostPointer)
        CrvEntryPointer(e)[a & 0xFFFF] = v;
    else
        CrvWriteBusHandlerByte(e, v, a);
    CrvBusCharge(n);
}

// Second address of a word whose first byte is at an edge.
inline uint32_t CrvWordSecondAddress(uint32_t a, CrvWrapMode wrap)
{
    switch (wrap) {
    case WrapBank: return (a & 0xFF0000) | ((a + 1) & 0xFFFF);
    case WrapPage: return (a & 0xFFFF00) | ((a + 1) & 0xFF);
    default: return a + 1;
    }
}

inline bool CrvWordAtEdge(uint32_t a, CrvWrapMode wrap)
{
    return wrap == WrapPage ? (a & 0xFF) == 0xFF : (a & 0xFFF) == 0xFFF;
}

inline uint16_t CrvReadBusWord(uint32_t a, CrvWrapMode wrap = WrapNone)
{
    if (CrvWordAtEdge(a, wrap)) {
        uint8_t lo = CrvReadBusByte(a);
        OpenBus = lo;
        uint8_t hi = CrvReadBusByte(CrvWordSecondAddress(a, wrap));
        return static_cast<uint16_t>(lo | (hi << 8));
    }
    BlockEntry e = Memory.ReadBlockMap[CrvBlockOf(a)];
    int32_t n = CrvAccessSpeed(a);
    if (e >= BlkFirstHostPointer) {
        uint16_t w = CrvLoadHostWord(CrvEntryPointer(e) + (a & 0xFFFF));
        CrvBusCharge(2 * n);
        return w;
    }
    return CrvReadBusWordSlow(e, a, n);
}

inline void CrvWriteBusWord(uint16_t v, uint32_t a, CrvWrapMode wrap = WrapNone, CrvWriteOrder order = WriteLowFirst)
{
    if (CrvWordAtEdge(a, wrap)) {
        uint32_t second = CrvWordSecondAddress(a, wrap);
        if (order == WriteLowFirst) {
            CrvWriteBusByte(static_cast<uint8_t>(v), a);
            CrvWriteBusByte(static_cast<uint8_t>(v >> 8), second);
        } else {
            CrvWriteBusByte(static_cast<uint8_t>(v >> 8), second);
            CrvWriteBusByte(static_cast<uint8_t>(v), a);
        }
        return;
    }
    BlockEntry e = Memory.WriteBlockMap[CrvBlockOf(a)];
    int32_t n = CrvAccessSpeed(a);
    if (e >= BlkFirstHostPointer) {
        CrvStoreHostWord(CrvEntryPointer(e) + (a & 0xFFFF), v);
        CrvBusCharge(2 * n);
        return;
    }
    CrvWriteBusWordSlow(e, v, a, n, order);
}

// The instruction handlers' word accessors. A word inside one block of plain
// host memory (not at a wrap edge, so both bytes share the block) is read or
// written in place with the charge CrvReadBusWord and CrvWriteBusWord give
// it there, twice the address's speed after the access: the same bytes at
// the same time. Any other word takes the general path, out of line, so that
// the flattened handlers stay small.
uint16_t CrvReadBusWordOutOfLine(uint32_t a, CrvWrapMode wrap);
void CrvWriteBusWordOutOfLine(uint16_t v, uint32_t a, CrvWrapMode wrap, CrvWriteOrder order);

inline uint16_t CrvReadBusWordInPlace(uint32_t a, CrvWrapMode wrap)
{
    if (!CrvWordAtEdge(a, wrap)) {
        const BlockEntry e = Memory.ReadBlockMap[CrvBlockOf(a)];
        if (e >= BlkFirstHostPointer) {
            const uint16_t w = CrvLoadHostWord(CrvEntryPointer(e) + (a & 0xFFFF));
            CrvBusCharge(2 * CrvAccessSpeed(a));
            return w;
        }
    }
    return CrvReadBusWordOutOfLine(a, wrap);
}

inline void CrvWriteBusWordInPlace(uint16_t v, uint32_t a, CrvWrapMode wrap, CrvWriteOrder order)
{
    if (!CrvWordAtEdge(a, wrap)) {
        const BlockEntry e = Memory.WriteBlockMap[CrvBlockOf(a)];
        if (e >= BlkFirstHostPointer) {
            CrvStoreHostWord(CrvEntryPointer(e) + (a & 0xFFFF), v);
            CrvBusCharge(2 * CrvAccessSpeed(a));
            return;
        }
    }
    CrvWriteBusWordOutOfLine(v, a, wrap, order);
}

// Biased host pointer of the block holding `a`, or null where the block is
// not plain memory. Charges nothing.
uint8_t *CrvGetBlockHostPointer(uint32_t a);

// Sets PB:PC and the program-fetch state for a 24-bit address.
void CrvSetProgramFetchBase(uint32_t a);
