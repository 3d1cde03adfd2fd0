// General-purpose DMA: moves one channel's block between the A bus and the
// B-bus registers, inside the $420B write, with line events run byte by byte.
#include "cpu/dma.h"

#include "bridge/core_settings.h"
#include "cpu/cpu_state.h"
#include "cpu/dma_internal.h"
#include "cpu/timing.h"
#include "memory/bus.h"
#include "memory/memmap.h"
#include "ppu/ppu.h"
#include "ppu/ppu_io.h"
#include "ppu/ppu_state.h"
#include "ppu/tile_cache.h"

// There are eight channels, always indexed by channel & 7.
DMAChannel DMA[8];

namespace {

// This runs on every exit from CrvRunDMATransfer, so no DMA flags or active channel outlive a
// transfer.
void EndTransfer()
{
    CPU.InDMA = 0;
    CPU.InDMAorHDMA = 0;
    CPU.InWRAMDMAorHDMA = 0;
    CPU.ActiveChannel = -1;
}

// A VRAM data byte without address translation: the low byte ($2118) or
// the high byte ($2119) of the word at the VRAM address, which steps after
// the byte that VMA.High selects.
template <bool kHigh>
inline void DMAWriteVRAMByte(uint8_t value)
{
    // A blocked write still steps the address below, because the step sits outside this check.
    if (!CrvVRAMWriteBlocked()) {
        // Lines that are already due are drawn before VRAM changes under them.
        CrvSettlePendingLines();
        // The word address is doubled into a byte offset wrapped to 64K; Address 0x8001 gives
        // 0x0002, and kHigh then selects the odd byte.
        uint32_t a = (PPU.VMA.Address << 1) & 0xFFFF;
        Memory.VideoRAM[a + kHigh] = value;
        CrvInvalidateTileCaches(a);
    }
    // The address steps after the low byte when VMA.High is clear and after the high byte when it
    // is set.
    if ((PPU.VMA.High != 0) == kHigh)
        PPU.VMA.Address = static_cast<uint16_t>(PPU.VMA.Address + PPU.VMA.Increment);
}

// B-bus targets whose register effect the transfer applies directly.
enum class Target : uint8_t { General, OAM, VRAMLow, VRAMHigh, VRAMWord, CGRAM, WorkRAMPort };

// Only modes 0, 2 and 6 get single-register fast targets, and modes 1 and 5 get only the word
// target at $2118. Every other case goes through the general register write.
Target TargetOf(const DMAChannel &d)
{
    switch (d.TransferMode) {
    case 0:
    case 2:
    case 6:
        switch (d.BAddress) {
        case 0x04: return Target::OAM;
        case 0x18: return Target::VRAMLow;
        case 0x19: return Target::VRAMHigh;
        case 0x22: return Target::CGRAM;
        case 0x80: return Target::WorkRAMPort;
        default: return Target::General;
        }
    case 1:
    case 5: return d.BAddress == 0x18 ? Target::VRAMWord : Target::General;
    default: return Target::General;
    }
}

// One run of bytes from memory (a host block or a scratch buffer, indexed by
// a 16-bit offset) to the B bus. `k` is the position in the mode's pattern.
template <Target T>
bool MoveRun(uint8_t c, DMAChannel &d, const uint8_t *mem, uint16_t &index, int32_t s, uint32_t r, uint32_t &k)
{
    // Each byte goes to BAddress plus the pattern entry at k & 3.
    const uint8_t *pattern = kDMAPattern[d.TransferMode];
    uint8_t *regs = Memory.RegisterFile;
    for (uint32_t i = 0; i < r; i++) {
        // index is 16-bit, so it wraps within the 64K that mem covers.
        uint8_t v = mem[index];
        if constexpr (T == Target::General) {
            CrvWritePPURegister(v, static_cast<uint16_t>(0x2100 + d.BAddress + pattern[k & 3]));
        } else if constexpr (T == Target::OAM) {
            CrvWriteOAMData(v);
            // The fast targets also store the byte into the register file, as a register write
            // would leave it.
            regs[0x2104] = v;
        } else if constexpr (T == Target::VRAMLow) {
            CrvWriteVRAMLow(v);
            regs[0x2118] = v;
        } else if constexpr (T == Target::VRAMHigh) {
            CrvWriteVRAMHigh(v);
            regs[0x2119] = v;
        } else if constexpr (T == Target::CGRAM) {
            CrvWriteCGRAMData(v);
            regs[0x2122] = v;
        } else if constexpr (T == Target::WorkRAMPort) {
            // The port write is skipped when the source is work RAM, and the port address wraps at
            // 17 bits, so 0x1FFFF steps to 0.
            if (!CPU.InWRAMDMAorHDMA) {
                Memory.WorkRAM[PPU.WRAM] = v;
                PPU.WRAM = (PPU.WRAM + 1) & 0x1FFFF;
            }
            regs[0x2180] = v;
        } else {
            // Low byte to $2118, high byte to $2119; untranslated words take
            // the direct path and leave the high byte on the bus.
            bool untranslated = PPU.VMA.FullGraphicCount == 0;
            // Even pattern positions write the low byte and odd positions write the high byte.
            if ((k & 1) == 0) {
                if (untranslated)
                    CrvDMAWriteVRAMLow(v);
                else
                    CrvWriteVRAMLow(v);
                regs[0x2118] = v;
            } else {
                if (untranslated) {
                    DMAWriteVRAMByte<true>(v);
                    OpenBus = v;
                } else {
                    CrvWriteVRAMHigh(v);
                }
                regs[0x2119] = v;
            }
        }
        // The pattern position, the count, the A address and the index all step together, and
        // AAddress wraps within its bank.
        k++;
        d.DMACount_Or_HDMAIndirectAddress--;
        d.AAddress = static_cast<uint16_t>(d.AAddress + s);
        index = static_cast<uint16_t>(index + s);
        // A false result means that HDMA ran on this channel, so the run stops and the transfer
        // ends incomplete.
        if (!CrvTickDMAByte(c))
            return false;
    }
    return true;
}

// One run of bytes read through the bus (a block without host memory).
bool MoveBusRun(uint8_t c, DMAChannel &d, int32_t s, uint32_t r, uint32_t &k)
{
    const uint8_t *pattern = kDMAPattern[d.TransferMode];
    for (uint32_t i = 0; i < r; i++) {
        // Each byte is read through the bus at the channel's bank and address.
        uint8_t v = CrvReadBusByte(CrvDMAAddress(d.ABank, d.AAddress));
        CrvWritePPURegister(v, static_cast<uint16_t>(0x2100 + d.BAddress + pattern[k & 3]));
        k++;
        d.DMACount_Or_HDMAIndirectAddress--;
        d.AAddress = static_cast<uint16_t>(d.AAddress + s);
        if (!CrvTickDMAByte(c))
            return false;
    }
    return true;
}

// The target is matched once per run, not once per byte, so each byte runs through a fixed
// template instance.
bool MoveMemoryRun(Target t, uint8_t c, DMAChannel &d, const uint8_t *mem, uint16_t &index, int32_t s, uint32_t r,
                   uint32_t &k)
{
    switch (t) {
    case Target::OAM: return MoveRun<Target::OAM>(c, d, mem, index, s, r, k);
    case Target::VRAMLow: return MoveRun<Target::VRAMLow>(c, d, mem, index, s, r, k);
    case Target::VRAMHigh: return MoveRun<Target::VRAMHigh>(c, d, mem, index, s, r, k);
    case Target::VRAMWord: return MoveRun<Target::VRAMWord>(c, d, mem, index, s, r, k);
    case Target::CGRAM: return MoveRun<Target::CGRAM>(c, d, mem, index, s, r, k);
    case Target::WorkRAMPort: return MoveRun<Target::WorkRAMPort>(c, d, mem, index, s, r, k);
    default: return MoveRun<Target::General>(c, d, mem, index, s, r, k);
    }
}

bool RunBToA(uint8_t c, DMAChannel &d, uint32_t n, int32_t s)
{
    const uint8_t *pattern = kDMAPattern[d.TransferMode];
    // For B addresses $7D to $83 with bank bit 6 clear, the work-RAM flag is decided per byte from
    // AAddress < 0x2000. Otherwise it is set once from the bank being 0x7E or 0x7F.
    bool per_byte_wram = d.BAddress >= 0x7D && d.BAddress <= 0x83 && !(d.ABank & 0x40);
    if (!per_byte_wram)
        CPU.InWRAMDMAorHDMA = d.ABank == 0x7E || d.ABank == 0x7F;
    // k both counts the bytes and selects the B-bus pattern position.
    for (uint32_t k = 0; k < n; k++) {
        if (per_byte_wram)
            CPU.InWRAMDMAorHDMA = d.AAddress < 0x2000;
        uint8_t v = CrvReadPPURegister(static_cast<uint16_t>(0x2100 + d.BAddress + pattern[k & 3]));
        CrvWriteBusByte(v, CrvDMAAddress(d.ABank, d.AAddress));
        d.DMACount_Or_HDMAIndirectAddress--;
        d.AAddress = static_cast<uint16_t>(d.AAddress + s);
        if (!CrvTickDMAByte(c))
            return false;
    }
    return true;
}

// Without a scratch buffer, runs stop at each 4K boundary so that the host pointer can be looked
// up again.
bool RunAToB(uint8_t c, DMAChannel &d, uint32_t n, int32_t s, const uint8_t *scratch)
{
    Target t = TargetOf(d);
    uint32_t r;
    // With increment, AAddress 0x1FF0 gives a first run of 0x1000 - 0xFF0 = 0x10 bytes; with
    // decrement, 0x1005 gives 6 bytes.
    if (scratch || d.AAddressFixed)
        r = n;
    else if (d.AAddressDecrement)
        r = (d.AAddress & 0xFFF) + 1;
    else
        r = 0x1000 - (d.AAddress & 0xFFF);

    uint16_t scratch_index = 0;
    uint32_t k = 0;
    for (;;) {
        if (r > n)
            r = n;
        bool moved;
        if (scratch) {
            CPU.InWRAMDMAorHDMA = 0;
            moved = MoveMemoryRun(t, c, d, scratch, scratch_index, s, r, k);
        } else {
            // The host pointer and the work-RAM flag are looked up again at the start of each run;
            // a null pointer sends the run through the bus.
            uint8_t *base = CrvGetBlockHostPointer(CrvDMAAddress(d.ABank, d.AAddress));
            CPU.InWRAMDMAorHDMA = CrvDMAInWorkRAM(d.ABank, d.AAddress);
            if (base) {
                // The block pointer is indexed by the full 16-bit address, starting at AAddress.
                uint16_t index = d.AAddress;
                moved = MoveMemoryRun(t, c, d, base, index, s, r, k);
            } else {
                moved = MoveBusRun(c, d, s, r, k);
            }
        }
        if (!moved)
            return false;
        n -= r;
        if (n == 0)
            return true;
        // After the first run, runs are full 4K; for n = 0x30 with a first run of 0x10, the next
        // run of 0x1000 is clipped to 0x20.
        r = 0x1000;
    }
}

}  // namespace

// One byte's cycles are charged, and line events are run through CrvAddCycles. The result is false
// once HDMA has run on this channel.
bool CrvTickDMAByte(uint8_t channel)
{
    CrvAddCycles(CrvDMAByteCycles());
    return !(CPU.HDMARanInDMA & (1u << channel));
}

void CrvRunDMAChannels(uint8_t mask)
{
    // HDMA on a channel ends its DMA: the one running, and one still waiting
    // for its turn, which then never starts.
    CPU.HDMARanInDMA = 0;
    // Channels run in order 0 to 7, skipping any that HDMA has already hit during this write.
    for (uint8_t c = 0; c < 8; c++)
        if ((mask & (1u << c)) && !(CPU.HDMARanInDMA & (1u << c)))
            CrvRunDMATransfer(c);
    // The mask is cleared again so that it never carries over past this write.
    CPU.HDMARanInDMA = 0;
}

void CrvDMAWriteVRAMLow(uint8_t value) { DMAWriteVRAMByte<false>(value); }

bool CrvRunDMATransfer(uint8_t channel)
{
    DMAChannel &d = DMA[channel & 7];
    CPU.InDMA = 1;
    CPU.InDMAorHDMA = 1;
    CPU.ActiveChannel = channel & 7;
    // A count of 0 means 0x10000 bytes.
    uint32_t n = d.DMACount_Or_HDMAIndirectAddress ? d.DMACount_Or_HDMAIndirectAddress : 0x10000;

    // Work RAM cannot feed its own port: the bus only runs its cycles.
    if ((d.ABank == 0x7E || d.ABank == 0x7F) && d.BAddress == 0x80 && !d.ReverseTransfer) {
        // This first charge goes straight into Cycles without running line events; the same
        // happens before a normal transfer.
        CPU.Cycles += CrvDMAByteCycles();
        bool complete = true;
        // The count and AAddress still step up byte by byte, and HDMA can still end the loop
        // early.
        for (uint32_t i = 0; i < n; i++) {
            d.DMACount_Or_HDMAIndirectAddress--;
            d.AAddress++;
            if (!CrvTickDMAByte(channel & 7)) {
                complete = false;
                break;
            }
        }
        EndTransfer();
        return complete;
    }

    // Draw the lines already due before VRAM changes under them.
    if ((d.BAddress == 0x18 || d.BAddress == 0x19) && IPPU.DrawThisFrame && IPPU.CurrentLine != IPPU.FirstUndrawnLine)
        CrvRenderPendingLines();

    // s is 0 for a fixed address, -1 for a decrementing one and +1 otherwise.
    int32_t s = d.AAddressFixed ? 0 : (d.AAddressDecrement ? -1 : 1);
    // A null result means that the bytes come from the mapped host memory or from the bus instead.
    const uint8_t *scratch = CrvPrepareDMASource(d, n, s);

    CPU.Cycles += CrvDMAByteCycles();

    bool complete = d.ReverseTransfer ? RunBToA(channel & 7, d, n, s) : RunAToB(channel & 7, d, n, s, scratch);
    // When a complete transfer ends with an NMI pending and a trigger scheduled, the trigger moves
    // to NMIDMADelay cycles after the transfer.
    if (complete && CPU.NMIPending && Timings.NMITriggerPos != kNoNMITrigger)
        Timings.NMITriggerPos = CPU.Cycles + Timings.NMIDMADelay;
    EndTransfer();
    return complete;
}

void CrvClearDMAChannels()
{
    // Every field is set to its fixed cleared value, and the HDMA source pointers are cleared
    // after the loop.
    for (DMAChannel &d : DMA) {
        d.ReverseTransfer = 1;
        d.HDMAIndirectAddressing = 1;
        d.UnusedBit43x0 = 1;
        d.AAddressFixed = 1;
        d.AAddressDecrement = 1;
        d.TransferMode = 7;
        d.BAddress = 0xFF;
        d.AAddress = 0xFFFF;
        d.ABank = 0xFF;
        d.DMACount_Or_HDMAIndirectAddress = 0xFFFF;
        d.IndirectBank = 0xFF;
        d.Address = 0xFFFF;
        d.Repeat = 0;
        d.LineCount = 0x7F;
        d.UnknownByte = 0xFF;
        d.DoTransfer = 0;
    }
    CrvClearHDMASourcePointers();
}

// Only the transfer mode is checked. The reason names the failing field, or is null when all eight
// channels pass, and the reason pointer itself may be null.
bool CrvCheckDMAState(const DMAChannel (&channels)[8], const char **reason)
{
    const char *why = nullptr;
    // The transfer mode picks the B-bus pattern and the HDMA unit size.
    for (const DMAChannel &d : channels)
        if (d.TransferMode > 7)
            why = "TransferMode";
    if (reason)
        *reason = why;
    return why == nullptr;
}
