// HDMA: a few bytes per scan line from each enabled channel's table to the
// B-bus registers, driven by the line scheduler. Only adds to Cycles; the
// scheduler runs whatever fell due afterwards.
#include "chips/chip_hooks.h"
#include "cpu/cpu_state.h"
#include "cpu/dma.h"
#include "cpu/dma_internal.h"
#include "cpu/timing.h"
#include "memory/bus.h"
#include "memory/cart.h"
#include "memory/memmap.h"
#include "ppu/ppu_io.h"
#include "ppu/ppu_state.h"

// Each pointer moves by one unit per line it transfers. It is set to null whenever the next byte
// may lie outside the block it pointed into.
uint8_t *HDMASourcePointers[8];

namespace {

// Source of the channel's current unit: the indirect address or the table.
inline uint8_t SourceBank(const DMAChannel &d) { return d.HDMAIndirectAddressing ? d.IndirectBank : d.ABank; }
// Returns a reference so that CrvRunHDMALine can advance whichever address feeds the channel's
// units: the indirect address or the table position.
inline uint16_t &SourceAddress(DMAChannel &d)
{
    return d.HDMAIndirectAddressing ? d.DMACount_Or_HDMAIndirectAddress : d.Address;
}

// Moves one unit of HDMAUnitBytes[mode] bytes between the channel's source and the B-bus
// registers, charging one byte time per byte. It leaves the source address alone, because
// CrvRunHDMALine advances it after every channel has transferred.
void TransferUnit(int c, DMAChannel &d)
{
    uint8_t bank = SourceBank(d);
    uint16_t a = SourceAddress(d);
    const uint8_t *pattern = kDMAPattern[d.TransferMode];
    uint32_t u = HDMAUnitBytes[d.TransferMode];
    // With BAddress 0x18 and mode 1 (pattern 0,1,0,1), the two bytes go to $2118 and then $2119.
    uint16_t b_base = static_cast<uint16_t>(0x2100 + d.BAddress);

    // B-to-A units write through the bus, so no cached pointer stays valid.
    if (d.ReverseTransfer) {
        HDMASourcePointers[c] = nullptr;
        for (uint32_t k = 0; k < u; k++) {
            uint16_t at = static_cast<uint16_t>(a + k);
            CPU.InWRAMDMAorHDMA = CrvDMAInWorkRAM(bank, at);
            uint8_t v = CrvReadPPURegister(static_cast<uint16_t>(b_base + pattern[k]));
            CrvWriteBusByte(v, CrvDMAAddress(bank, at));
            CPU.Cycles += CrvDMAByteCycles();
        }
        return;
    }

    // This test uses >=, so a unit ending exactly on the block's last byte also goes this way. For
    // example, a = $xFFC and u = 4 gives $1000, and p + u would otherwise point into the next
    // block.
    if ((a & 0xFFF) + u >= 0x1000) {
        // The unit reaches the end of the block: bytes through the bus, and
        // the pointer is found again on the next line.
        HDMASourcePointers[c] = nullptr;
        for (uint32_t k = 0; k < u; k++) {
            uint16_t at = static_cast<uint16_t>(a + k);
            CPU.InWRAMDMAorHDMA = CrvDMAInWorkRAM(bank, at);
            uint8_t v = CrvReadBusByte(CrvDMAAddress(bank, at));
            CrvWritePPURegister(v, static_cast<uint16_t>(b_base + pattern[k]));
            CPU.Cycles += CrvDMAByteCycles();
        }
        return;
    }

    // The unit stays inside one 4 KB block here, so its first address decides the work RAM flag
    // for all of its bytes.
    CPU.InWRAMDMAorHDMA = CrvDMAInWorkRAM(bank, a);
    uint8_t *p = HDMASourcePointers[c];
    uint8_t v = 0;
    for (uint32_t k = 0; k < u; k++) {
        v = p ? p[k] : CrvReadBusByte(CrvDMAAddress(bank, a) + k);
        CrvWritePPURegister(v, static_cast<uint16_t>(b_base + pattern[k]));
        CPU.Cycles += CrvDMAByteCycles();
    }
    // Only the pointer path advances the cached pointer; the bus path leaves it null.
    if (p) {
        HDMASourcePointers[c] = p + u;
        if (d.TransferMode == 1 || d.TransferMode == 5)
            OpenBus = v;
    }
}

}  // namespace

void CrvClearHDMASourcePointers()
{
    for (uint8_t *&p : HDMASourcePointers)
        p = nullptr;
}

// The SRAM cases return a pointer only when the low 12 bits of the mask are all set. Then the
// bytes of a 4 KB block are consecutive in host memory, and stepping the pointer by unit sizes
// stays valid.
uint8_t *CrvGetHDMASourcePointer(uint32_t address)
{
    BlockEntry e = Memory.ReadBlockMap[CrvBlockOf(address)];
    if (e >= BlkFirstHostPointer)
        return CrvEntryPointer(e) + (address & 0xFFFF);
    switch (e) {
    case BlkLowSRAM:
        if ((Memory.SRAMMask & 0xFFF) != 0xFFF)
            return nullptr;
        return Memory.SRAM + (Memory.SRAMMask & CrvLowSRAMOffset(address));
    case BlkSubCartSRAM:
        if (!Memory.MultiCart.SRAMB || (Memory.MultiCart.SRAMMaskB & 0xFFF) != 0xFFF)
            return nullptr;
        return Memory.MultiCart.SRAMB + (Memory.MultiCart.SRAMMaskB & CrvLowSRAMOffset(address));
    case BlkHighSRAM:
    case BlkHighSRAMReadOnly:
        if ((Memory.SRAMMask & 0xFFF) != 0xFFF)
            return nullptr;
        return Memory.SRAM + (Memory.SRAMMask & CrvHighSRAMOffset(address));
    case BlkSA1SRAM: return Memory.SRAM + (address & 0xFFFF);
    // Offsets are taken from $6000, so address $6123 lands 0x123 bytes into the window.
    case BlkBWRAM: return Memory.BWRAMWindow + (address & 0x7FFF) - 0x6000;
    case BlkSPC7110ROM: {
        uint8_t *base = CrvGetSPC7110BasePointer(address);
        return base ? base + (address & 0xFFFF) : nullptr;
    }
    case BlkC4: return CrvGetC4MemPointer(address);
    case BlkOBC1: return CrvGetOBC1MemPointer(address);
    default: return nullptr;
    }
}

// A zero byte ends the table. Otherwise Repeat is 1 when bit 7 is clear, and because DoTransfer
// later becomes !Repeat, only the first line transfers. For example, $05 transfers once over 5
// lines, while $85 transfers on each of 5 lines.
bool CrvFetchHDMALineCount(int channel)
{
    DMAChannel &d = DMA[channel];
    uint8_t b = CrvReadBusByte(CrvDMAAddress(d.ABank, d.Address));
    CPU.Cycles += CrvDMAByteCycles();

    if (b == 0) {
        d.Repeat = 0;
        d.LineCount = 128;
        if (d.HDMAIndirectAddressing) {
            // The mask covers the channels above this one; for channel 2, ~((2 << 2) - 1) covers
            // channels 3 to 7. The cost and the address step depend on whether any of them is
            // still enabled.
            if (PPU.HDMA & ~((2u << channel) - 1)) {
                d.Address++;
                CPU.Cycles += 2 * CrvDMAByteCycles();
            } else {
                CPU.Cycles += CrvDMAByteCycles();
            }
            d.DMACount_Or_HDMAIndirectAddress = CrvReadBusWord(CrvDMAAddress(d.ABank, d.Address), WrapNone);
            d.Address += 2;
        } else {
            d.Address++;
        }
        HDMASourcePointers[channel] = nullptr;
        return false;
    }

    if (b == 0x80) {
        d.Repeat = 1;
        d.LineCount = 128;
    } else {
        d.Repeat = !(b & 0x80);
        d.LineCount = b & 0x7F;
    }
    d.Address++;
    d.DoTransfer = 1;

    // After the count byte, an indirect table holds a 16-bit data address, read from the table at
    // two more byte times. The pointer is then resolved from IndirectBank.
    if (d.HDMAIndirectAddressing) {
        CPU.Cycles += 2 * CrvDMAByteCycles();
        d.DMACount_Or_HDMAIndirectAddress = CrvReadBusWord(CrvDMAAddress(d.ABank, d.Address), WrapNone);
        d.Address += 2;
        HDMASourcePointers[channel] =
            CrvGetHDMASourcePointer(CrvDMAAddress(d.IndirectBank, d.DMACount_Or_HDMAIndirectAddress));
    } else {
        HDMASourcePointers[channel] = CrvGetHDMASourcePointer(CrvDMAAddress(d.ABank, d.Address));
    }
    return true;
}

// Copies $420C into PPU.HDMA and restarts each enabled channel at AAddress with its first line
// count. A channel whose table is empty at once leaves the mask and is marked ended. ActiveChannel
// is restored at the end.
void CrvStartHDMAFrame()
{
    const uint8_t enabled = Memory.RegisterFile[0x420C];
    PPU.HDMA = enabled;
    PPU.HDMAEnded = 0;
    CPU.InHDMA = 1;
    CPU.InDMAorHDMA = 1;
    int32_t active = CPU.ActiveChannel;

    if (PPU.HDMA)
        CPU.Cycles += Timings.DMACPUSync;

    for (int c = 0; c < 8; c++) {
        DMAChannel &d = DMA[c];
        if (PPU.HDMA & (1u << c)) {
            CPU.ActiveChannel = c;
            d.Address = d.AAddress;
            if (!CrvFetchHDMALineCount(c)) {
                PPU.HDMA &= static_cast<uint8_t>(~(1u << c));
                PPU.HDMAEnded |= static_cast<uint8_t>(1u << c);
            }
        } else {
            // Enabled later in the frame, the channel transfers on the line
            // it joins, with the line count it holds.
            d.DoTransfer = 1;
        }
    }

    CPU.InHDMA = 0;
    CPU.InDMAorHDMA = CPU.InDMA;
    // The set-up takes every enabled channel, its table ended or not.
    if (CPU.InDMA)
        CPU.HDMARanInDMA |= enabled;
    CPU.ActiveChannel = active;
}

// Runs in two passes over the masked channels: first every unit transfers, then the addresses
// advance and the line counts step. Channels whose tables end are dropped from the returned mask.
uint8_t CrvRunHDMALine(uint8_t mask)
{
    CPU.InHDMA = 1;
    CPU.InDMAorHDMA = 1;
    // Every channel of the line counts, also one that only counts down.
    if (CPU.InDMA)
        CPU.HDMARanInDMA |= mask;
    // These values belong to any DMA this line interrupted, so they are restored on exit.
    uint8_t in_wram = CPU.InWRAMDMAorHDMA;
    int32_t active = CPU.ActiveChannel;
    CPU.Cycles += Timings.DMACPUSync;

    for (int c = 0; c < 8; c++) {
        if (!(mask & (1u << c)))
            continue;
        DMAChannel &d = DMA[c];
        CPU.InWRAMDMAorHDMA = 0;
        CPU.ActiveChannel = c;
        // The pointer is resolved even on a line without a transfer, so it is ready for the next
        // transfer.
        if (!HDMASourcePointers[c])
            HDMASourcePointers[c] = CrvGetHDMASourcePointer(CrvDMAAddress(SourceBank(d), SourceAddress(d)));
        if (!d.DoTransfer)
            continue;
        if (d.BAddress == 0x04 && HDMAOAMResetFix) {
            PPU.OAMAddr = 0x10C;
            PPU.OAMFlip = 0;
        }
        TransferUnit(c, d);
    }

    for (int c = 0; c < 8; c++) {
        if (!(mask & (1u << c)))
            continue;
        DMAChannel &d = DMA[c];
        // This keeps the stored address in step with the cached pointer that TransferUnit
        // advanced; mode 3, for example, adds 4.
        if (d.DoTransfer)
            SourceAddress(d) += HDMAUnitBytes[d.TransferMode];
        d.DoTransfer = !d.Repeat;
        // A count still running costs one byte time. When the count reaches zero, the next count
        // is fetched, which charges its own time.
        if (--d.LineCount != 0) {
            CPU.Cycles += CrvDMAByteCycles();
        } else if (!CrvFetchHDMALineCount(c)) {
            mask &= static_cast<uint8_t>(~(1u << c));
            PPU.HDMAEnded |= static_cast<uint8_t>(1u << c);
            d.DoTransfer = 0;
        }
    }

    CPU.InHDMA = 0;
    CPU.InDMAorHDMA = CPU.InDMA;
    CPU.InWRAMDMAorHDMA = in_wram;
    CPU.ActiveChannel = active;
    return mask;
}
