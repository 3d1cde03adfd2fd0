/*
 * Handles the CPU bus accesses that the inline accessors in bus.h pass on when a map entry is not
 * a host pointer. The byte handlers route an entry code to the CPU or PPU registers, battery RAM,
 * BW-RAM or a coprocessor. The word versions add the cycle charge, once as 2*n for two bytes of
 * memory or n after each handler call. The same battery-RAM views let CrvGetBlockHostPointer and
 * CrvSetProgramFetchBase turn a read-map entry into a host pointer for instruction fetches.
 */
#include "memory/bus.h"

namespace {

// While DMA drives the bus the CPU cannot reach the PPU's registers.
inline bool CrvPPUOffBus(uint32_t a) { return (a & 0xFF00) == 0x2100 && CPU.InDMAorHDMA; }

}  // namespace

// Battery-RAM reads go through the entry's offset function and are masked into the buffer; a
// missing sub-cartridge buffer reads as OpenBus.
uint8_t CrvReadBusHandlerByte(BlockEntry e, uint32_t a)
{
    switch (e) {
    case BlkCPURegisters: return CrvReadCPURegister(static_cast<uint16_t>(a));
    case BlkPPURegisters: return CrvPPUOffBus(a) ? OpenBus : CrvReadPPURegister(static_cast<uint16_t>(a));
    case BlkLowSRAM: return Memory.SRAM[CrvLowSRAMOffset(a) & Memory.SRAMMask];
    case BlkSubCartSRAM:
        return Memory.MultiCart.SRAMB ? Memory.MultiCart.SRAMB[CrvLowSRAMOffset(a) & Memory.MultiCart.SRAMMaskB]
                                      : OpenBus;
    case BlkHighSRAM:
    case BlkHighSRAMReadOnly: return Memory.SRAM[CrvHighSRAMOffset(a) & Memory.SRAMMask];
    case BlkDSP: return CrvReadDSP(a);
    // BW-RAM is seen through a window at $6000-$7FFF of the bank: $306123 reads window byte 0x123.
    case BlkBWRAM: return Memory.BWRAMWindow[(a & 0x7FFF) - 0x6000];
    case BlkSPC7110ROM: return CrvReadSPC7110DataROM(a);
    // The data port is one register, so every address of the block reads register $4800.
    case BlkSPC7110DataPort: return CrvReadSPC7110Register(0x4800);
    case BlkC4: return CrvReadC4(a);
    case BlkOBC1: return CrvReadOBC1(a);
    case BlkSetaDSP: return CrvReadSeta(a);
    case BlkST018: return CrvReadST018(a);
    case BlkBSX: return CrvReadBSXMemory(a);
    default: return OpenBus;
    }
}

// Writes to battery RAM and BW-RAM set CPU.SRAMDirty, and battery RAM with a zero mask ignores
// them. BlkHighSRAMReadOnly, the SPC7110 blocks and unknown entries reach the default and are
// dropped.
void CrvWriteBusHandlerByte(BlockEntry e, uint8_t v, uint32_t a)
{
    switch (e) {
    case BlkCPURegisters: CrvWriteCPURegister(v, static_cast<uint16_t>(a)); break;
    case BlkPPURegisters:
        if (!CrvPPUOffBus(a))
            CrvWritePPURegister(v, static_cast<uint16_t>(a));
        break;
    case BlkLowSRAM:
        if (Memory.SRAMMask) {
            Memory.SRAM[CrvLowSRAMOffset(a) & Memory.SRAMMask] = v;
            CPU.SRAMDirty = 1;
        }
        break;
    case BlkSubCartSRAM:
        if (Memory.MultiCart.SRAMMaskB && Memory.MultiCart.SRAMB) {
            Memory.MultiCart.SRAMB[CrvLowSRAMOffset(a) & Memory.MultiCart.SRAMMaskB] = v;
            CPU.SRAMDirty = 1;
        }
        break;
    case BlkHighSRAM:
        if (Memory.SRAMMask) {
            Memory.SRAM[CrvHighSRAMOffset(a) & Memory.SRAMMask] = v;
            CPU.SRAMDirty = 1;
        }
        break;
    case BlkDSP: CrvWriteDSP(v, a); break;
    case BlkBWRAM:
        Memory.BWRAMWindow[(a & 0x7FFF) - 0x6000] = v;
        CPU.SRAMDirty = 1;
        break;
    case BlkC4: CrvWriteC4(v, a); break;
    case BlkOBC1: CrvWriteOBC1(v, a); break;
    case BlkSetaDSP: CrvWriteSeta(v, a); break;
    case BlkST018: CrvWriteST018(v, a); break;
    case BlkBSX: CrvWriteBSXMemory(v, a); break;
    default: break;
    }
}

namespace {

// One battery-RAM block as the word and pointer paths see it: buffer, mask, whether the high-ROM
// offset applies, and whether writes are refused.
struct SRAMView {
    uint8_t *memory;
    uint32_t mask;
    bool high;
    bool readOnly;
};

// Fills view for the four battery-RAM entry codes and returns false for any other entry.
bool CrvSRAMViewOf(BlockEntry e, SRAMView &view)
{
    switch (e) {
    case BlkLowSRAM: view = {Memory.SRAM, Memory.SRAMMask, false, false}; return true;
    case BlkHighSRAM: view = {Memory.SRAM, Memory.SRAMMask, true, false}; return true;
    case BlkHighSRAMReadOnly: view = {Memory.SRAM, Memory.SRAMMask, true, true}; return true;
    case BlkSubCartSRAM: view = {Memory.MultiCart.SRAMB, Memory.MultiCart.SRAMMaskB, false, false}; return true;
    default: return false;
    }
}

inline uint32_t CrvSRAMOffset(const SRAMView &view, uint32_t a)
{
    return view.high ? CrvHighSRAMOffset(a) : CrvLowSRAMOffset(a);
}

// Entry codes served by a byte handler rather than memory; the word paths call their handler once
// per byte.
bool CrvIsHandlerCode(BlockEntry e)
{
    switch (e) {
    case BlkCPURegisters:
    case BlkPPURegisters:
    case BlkDSP:
    case BlkSPC7110ROM:
    case BlkSPC7110DataPort:
    case BlkC4:
    case BlkOBC1:
    case BlkSetaDSP:
    case BlkST018:
    case BlkBSX: return true;
    default: return false;
    }
}

}  // namespace

// Each byte of a battery-RAM word takes its own masked offset, and the word costs 2*n whether or
// not a buffer exists: n of 8 gives 16 cycles.
uint16_t CrvReadBusWordSlow(BlockEntry e, uint32_t a, int32_t n)
{
    SRAMView view;
    if (CrvSRAMViewOf(e, view)) {
        uint8_t lo = OpenBus, hi = OpenBus;
        if (view.memory) {
            lo = view.memory[CrvSRAMOffset(view, a) & view.mask];
            hi = view.memory[CrvSRAMOffset(view, a + 1) & view.mask];
        }
        CrvBusCharge(2 * n);
        return static_cast<uint16_t>(lo | (hi << 8));
    }
    if (e == BlkBWRAM) {
        uint16_t w = CrvLoadHostWord(Memory.BWRAMWindow + (a & 0x7FFF) - 0x6000);
        CrvBusCharge(2 * n);
        return w;
    }
    // During DMA a PPU word goes back through CrvReadBusByte, which gives OpenBus for $21xx, and
    // the low byte is stored as OpenBus before the high byte is read; CrvBusCharge charges nothing
    // then.
    if (e == BlkPPURegisters && CPU.InDMAorHDMA) {
        OpenBus = CrvReadBusByte(a);
        uint8_t hi = CrvReadBusByte(a + 1);
        return static_cast<uint16_t>(OpenBus | (hi << 8));
    }
    // Charging n after each byte lets the second handler call run at the time of the second
    // access.
    if (CrvIsHandlerCode(e)) {
        uint8_t lo = CrvReadBusHandlerByte(e, a);
        CrvBusCharge(n);
        uint8_t hi = CrvReadBusHandlerByte(e, a + 1);
        CrvBusCharge(n);
        return static_cast<uint16_t>(lo | (hi << 8));
    }
    // Any other entry reads OpenBus in both bytes and still costs two accesses.
    CrvBusCharge(2 * n);
    return static_cast<uint16_t>(OpenBus | (OpenBus << 8));
}

void CrvWriteBusWordSlow(BlockEntry e, uint16_t v, uint32_t a, int32_t n, CrvWriteOrder order)
{
    uint8_t lo = static_cast<uint8_t>(v), hi = static_cast<uint8_t>(v >> 8);
    SRAMView view;
    if (CrvSRAMViewOf(e, view)) {
        // Read-only high battery RAM, a zero mask or a missing buffer still cost 2*n but change
        // nothing.
        if (view.mask && view.memory && !view.readOnly) {
            view.memory[CrvSRAMOffset(view, a) & view.mask] = lo;
            view.memory[CrvSRAMOffset(view, a + 1) & view.mask] = hi;
            CPU.SRAMDirty = 1;
        }
        CrvBusCharge(2 * n);
        return;
    }
    if (e == BlkBWRAM) {
        CrvStoreHostWord(Memory.BWRAMWindow + (a & 0x7FFF) - 0x6000, v);
        CPU.SRAMDirty = 1;
        CrvBusCharge(2 * n);
        return;
    }
    if (e == BlkPPURegisters && CPU.InDMAorHDMA) {
        // Low byte first whatever the order; nothing is charged.
        CrvWriteBusHandlerByte(e, lo, a);
        CrvWriteBusHandlerByte(e, hi, a + 1);
        return;
    }
    // The SPC7110 entries skip this branch and reach the bare charge, so their word writes are
    // dropped. With WriteHighFirst the byte at a+1 goes out first, each call followed by its own
    // charge.
    if (CrvIsHandlerCode(e) && e != BlkSPC7110ROM && e != BlkSPC7110DataPort) {
        if (order == WriteLowFirst) {
            CrvWriteBusHandlerByte(e, lo, a);
            CrvBusCharge(n);
            CrvWriteBusHandlerByte(e, hi, a + 1);
            CrvBusCharge(n);
        } else {
            CrvWriteBusHandlerByte(e, hi, a + 1);
            CrvBusCharge(n);
            CrvWriteBusHandlerByte(e, lo, a);
            CrvBusCharge(n);
        }
        return;
    }
    CrvBusCharge(2 * n);
}

[[gnu::noinline]] uint16_t CrvReadBusWordOutOfLine(uint32_t a, CrvWrapMode wrap) { return CrvReadBusWord(a, wrap); }

[[gnu::noinline]] void CrvWriteBusWordOutOfLine(uint16_t v, uint32_t a, CrvWrapMode wrap, CrvWriteOrder order)
{
    CrvWriteBusWord(v, a, wrap, order);
}

namespace {

// The host pointer of read-map entry `e` for address `a`.
uint8_t *CrvHostPointerOfEntry(BlockEntry e, uint32_t a)
{
    // Entries at or above BlkFirstHostPointer already carry a host pointer.
    if (e >= BlkFirstHostPointer)
        return CrvEntryPointer(e);
    SRAMView view;
    if (CrvSRAMViewOf(e, view)) {
        // Battery RAM gets a pointer only when its mask covers a full 4 KiB block, so each address
        // of the block lands on its own buffer byte; smaller RAM returns null.
        if (view.memory && (view.mask & 0xFFF) == 0xFFF)
            return CrvEntryPointer(CrvHostEntry(view.memory + (CrvSRAMOffset(view, a) & view.mask), a & 0xFFFF));
        return nullptr;
    }
    switch (e) {
    // The BW-RAM pointer is built against $6000 of the bank, or $E000 when bit 15 of a is set.
    case BlkBWRAM: return CrvEntryPointer(CrvHostEntry(Memory.BWRAMWindow, (a & 0x8000) + 0x6000));
    case BlkSPC7110ROM: return CrvGetSPC7110BasePointer(a);
    case BlkC4: return CrvGetC4BasePointer(a);
    case BlkOBC1: return CrvGetOBC1BasePointer(a);
    case BlkBSX: return CrvGetBSXFetchBase(a);
    default: return nullptr;
    }
}

}  // namespace

uint8_t *CrvGetBlockHostPointer(uint32_t a) { return CrvHostPointerOfEntry(Memory.ReadBlockMap[CrvBlockOf(a)], a); }

// Only the low 24 bits are kept, ShiftedPB holds the bank in bits 16-23, and MemSpeedx2 caches
// twice the access speed of a. FetchBase is null when the block is not plain memory.
void CrvSetProgramFetchBase(uint32_t a)
{
    Registers.PC.PBPC = a & 0xFFFFFF;
    ICPU.ShiftedPB = a & 0xFF0000;
    CPU.MemSpeed = CrvAccessSpeed(a);
    CPU.MemSpeedx2 = 2 * CPU.MemSpeed;
    BlockEntry e = Memory.ReadBlockMap[CrvBlockOf(a)];
    CPU.FetchBase = CrvHostPointerOfEntry(e, a);
}
