// The CPU's own I/O area: joypad ports, $4200-$421F (interrupt enables, I/O
// port, multiplier and divider, H/V timer, DMA start, memory speed, status),
// the DMA channel registers, the S-DD1 and SPC7110 ports, and the master-cycle
// position of the next timer IRQ.
#include "bridge/core_settings.h"
#include "chips/chip_hooks.h"
#include "cpu/cpu_io.h"
#include "cpu/cpu_state.h"
#include "cpu/dma.h"
#include "cpu/timing.h"
#include "input/ports.h"
#include "memory/bus.h"
#include "memory/memmap.h"
#include "ppu/ppu_state.h"
#include "ppu/ppu_io.h"

namespace {

bool FieldBit() { return Memory.RegisterFile[0x213F] & 0x80; }

// Extra cycles of the long dots 323 and 327 before dot h.
int32_t LongDots(int32_t h) { return (h >= 323 ? 2 : 0) + (h >= 327 ? 2 : 0); }

// Master cycles from the start of the current line to position hc of line vc,
// in this frame or the next. Line 240 of a non-interlaced odd field is short.
int32_t CyclesUntil(int32_t hc, int32_t vc)
{
    const int32_t v = CPU.V_Counter;
    const int32_t m = Timings.H_Max_Master;
    const bool short_field = FieldBit() && !IPPU.Interlace;
    if (vc > v)
        return (vc - v) * m - ((v <= 240 && vc > 240 && short_field) ? 4 : 0) + hc;
    // Same line with hc still ahead: CPU.Cycles counts from the line start, so hc alone is the
    // distance. A position already reached falls through to the next frame.
    if (vc == v && hc > CPU.Cycles)
        return hc;
    int32_t t = (Timings.V_Max - v) * m - ((v <= 240 && short_field) ? 4 : 0);
    t += vc * m - ((vc > 240 && !FieldBit() && !IPPU.Interlace) ? 4 : 0);
    return t + hc;
}

void WriteDMAChannel(uint8_t v, uint16_t address)
{
    // Bits 4-6 of $43xN pick the channel, bits 0-3 the register.
    DMAChannel &d = DMA[(address >> 4) & 7];
    uint32_t c = (address >> 4) & 7;
    switch (address & 0x0F) {
    case 0x0:
        d.ReverseTransfer = (v >> 7) & 1;
        d.HDMAIndirectAddressing = (v >> 6) & 1;
        d.UnusedBit43x0 = (v >> 5) & 1;
        d.AAddressDecrement = (v >> 4) & 1;
        d.AAddressFixed = (v >> 3) & 1;
        d.TransferMode = v & 7;
        break;
    case 0x1: d.BAddress = v; break;
    case 0x2: d.AAddress = static_cast<uint16_t>((d.AAddress & 0xFF00) | v); break;
    case 0x3: d.AAddress = static_cast<uint16_t>((d.AAddress & 0x00FF) | (v << 8)); break;
    case 0x4:
        d.ABank = v;
        // Any change to a source, count or table address drops the channel's cached HDMA source
        // pointer.
        HDMASourcePointers[c] = nullptr;
        break;
    case 0x5:
        d.DMACount_Or_HDMAIndirectAddress = static_cast<uint16_t>((d.DMACount_Or_HDMAIndirectAddress & 0xFF00) | v);
        HDMASourcePointers[c] = nullptr;
        break;
    case 0x6:
        d.DMACount_Or_HDMAIndirectAddress =
            static_cast<uint16_t>((d.DMACount_Or_HDMAIndirectAddress & 0x00FF) | (v << 8));
        HDMASourcePointers[c] = nullptr;
        break;
    case 0x7:
        d.IndirectBank = v;
        HDMASourcePointers[c] = nullptr;
        break;
    case 0x8:
        d.Address = static_cast<uint16_t>((d.Address & 0xFF00) | v);
        HDMASourcePointers[c] = nullptr;
        break;
    case 0x9:
        d.Address = static_cast<uint16_t>((d.Address & 0x00FF) | (v << 8));
        HDMASourcePointers[c] = nullptr;
        break;
    case 0xA:
        if (v & 0x7F) {
            d.LineCount = v & 0x7F;
            d.Repeat = !(v & 0x80);
        } else {
            d.LineCount = 128;
            d.Repeat = (v & 0x80) ? 1 : 0;
        }
        break;
    case 0xB:
    case 0xF: d.UnknownByte = v; break;
    // $43xC-$43xE are kept only in the register file; reads of them return the open bus.
    default: Memory.RegisterFile[address] = v; break;
    }
}

uint8_t ReadDMAChannel(uint16_t address)
{
    const DMAChannel &d = DMA[(address >> 4) & 7];
    switch (address & 0x0F) {
    case 0x0:
        return static_cast<uint8_t>((d.ReverseTransfer ? 0x80 : 0) | (d.HDMAIndirectAddressing ? 0x40 : 0) |
                                    (d.UnusedBit43x0 ? 0x20 : 0) | (d.AAddressDecrement ? 0x10 : 0) |
                                    (d.AAddressFixed ? 0x08 : 0) | (d.TransferMode & 7));
    case 0x1: return d.BAddress;
    case 0x2: return d.AAddress & 0xFF;
    case 0x3: return d.AAddress >> 8;
    case 0x4: return d.ABank;
    case 0x5: return d.DMACount_Or_HDMAIndirectAddress & 0xFF;
    case 0x6: return d.DMACount_Or_HDMAIndirectAddress >> 8;
    case 0x7: return d.IndirectBank;
    case 0x8: return d.Address & 0xFF;
    case 0x9: return d.Address >> 8;
    case 0xA: return static_cast<uint8_t>(d.LineCount ^ (d.Repeat ? 0 : 0x80));
    case 0xB:
    case 0xF: return d.UnknownByte;
    default: return OpenBus;
    }
}

void WriteInterruptEnable(uint8_t v)
{
    // The register file still holds the previous byte here; CrvWriteCPURegister stores the new one
    // after this returns. Writing the same value changes nothing.
    uint8_t old = Memory.RegisterFile[0x4200];
    if (v == old)
        return;
    PPU.VTimerEnabled = (v >> 5) & 1;
    PPU.HTimerEnabled = (v >> 4) & 1;
    // Bits 5 and 4 enable the V and H timers. Turning both off drops a pending timer IRQ.
    if (!(v & 0x30)) {
        CPU.IRQLine = 0;
        CPU.IRQTransition = 0;
    }
    // The timer position is recomputed only when the timer bits change, as an initial setup when
    // timers go on from all off or all go off.
    if ((v & 0x30) != (old & 0x30))
        CrvUpdateIRQPosition(!(v & 0x30) || !(old & 0x30));
    // Enabling the NMI during V-blank with the flag up raises it at once.
    if ((v & 0x80) && !(old & 0x80) && CPU.V_Counter > PPU.ScreenHeight && (Memory.RegisterFile[0x4210] & 0x80))
        Timings.IRQFlagChanging |= kNMILateEnable;
}

void WriteTimerPosition(uint16_t &pos, uint16_t value, bool initial)
{
    // Rewriting the same position skips the recomputation. Only the V writes pass initial as true.
    if (pos != value) {
        pos = value;
        CrvUpdateIRQPosition(initial);
    }
}

// $4200-$421F; false when the write is not stored in the register file.
bool WriteSystemRegister(uint8_t v, uint16_t address)
{
    uint8_t *rf = Memory.RegisterFile;
    switch (address) {
    case 0x4200: WriteInterruptEnable(v); break;
    case 0x4201:
        // $4213 holds the previous $4201 byte. Taking bit 7 from 1 to 0 latches the counters; any
        // other write passes the new bit 7 to the gun latch.
        if (!(v & 0x80) && (rf[0x4213] & 0x80))
            CrvLatchCounters(true);
        else
            CrvApplyGunLatch(v & 0x80);
        rf[0x4213] = v;
        break;
    case 0x4203: {
        // For example $4202 = $12 and v = $34 give $03A8, so $4216 = $A8 and $4217 = $03.
        uint32_t p = rf[0x4202] * static_cast<uint32_t>(v);
        // The multiplier goes through the divider's quotient register.
        rf[0x4214] = v;
        rf[0x4215] = 0;
        rf[0x4216] = static_cast<uint8_t>(p);
        rf[0x4217] = static_cast<uint8_t>(p >> 8);
        break;
    }
    case 0x4206: {
        uint32_t d = rf[0x4204] | (rf[0x4205] << 8);
        // Division by zero yields quotient $FFFF and leaves the dividend as the remainder. For
        // example 1000 / 7 gives quotient 142 and remainder 6.
        uint32_t q = v ? d / v : 0xFFFF;
        uint32_t r = v ? d % v : d;
        rf[0x4214] = static_cast<uint8_t>(q);
        rf[0x4215] = static_cast<uint8_t>(q >> 8);
        rf[0x4216] = static_cast<uint8_t>(r);
        rf[0x4217] = static_cast<uint8_t>(r >> 8);
        break;
    }
    case 0x4207: WriteTimerPosition(PPU.IRQHBeamPos, (PPU.IRQHBeamPos & 0xFF00) | v, false); break;
    // The H position is 9 bits; only bit 0 of $4208 (and of $420A for V) is used.
    case 0x4208: WriteTimerPosition(PPU.IRQHBeamPos, (PPU.IRQHBeamPos & 0xFF) | ((v & 1) << 8), false); break;
    case 0x4209: WriteTimerPosition(PPU.IRQVBeamPos, (PPU.IRQVBeamPos & 0xFF00) | v, true); break;
    case 0x420A: WriteTimerPosition(PPU.IRQVBeamPos, (PPU.IRQVBeamPos & 0xFF) | ((v & 1) << 8), true); break;
    case 0x420B:
        // During a transfer, writes to $420B and $420C are dropped and not stored.
        if (CPU.InDMAorHDMA)
            return false;
        if (v) {
            // Line ends rebase both positions alike, so the comparison
            // holds across them.
            const bool irq_ahead = CPU.Cycles < Timings.NextIRQTimer;
            CPU.Cycles += Timings.DMACPUSync;
            CrvRunDMAChannels(v);
            // An IRQ come due during the transfer waits one more instruction.
            if (irq_ahead && CPU.Cycles >= Timings.NextIRQTimer)
                Timings.IRQFlagChanging |= kIRQHeldOneBoundary;
        }
        break;
    case 0x420C:
        if (CPU.InDMAorHDMA)
            return false;
        // Channels whose HDMA has already ended this frame stay off.
        PPU.HDMA = v & ~PPU.HDMAEnded;
        break;
    case 0x420D:
        // Only a change in bit 0 switches the ROM speed; program fetch state is then rebuilt for
        // the current PC so it uses the new speed.
        if ((v ^ rf[0x420D]) & 1) {
            CPU.FastROMSpeed =
                static_cast<int32_t>((v & 1) ? CoreSettings.FastAccessCycles : CoreSettings.SlowAccessCycles);
            CrvSetProgramFetchBase(Registers.PC.PBPC & 0xFFFFFF);
        }
        break;
    default:
        // $4210-$421F are read-only here and are not stored; $4202, $4204 and $4205 are stored as
        // plain operands.
        if (address >= 0x4210)
            return false;
        break;
    }
    return true;
}

}  // namespace

uint8_t CrvReadHVStatus()
{
    uint8_t r = 0;
    // Bit 7 is set past the visible lines and bit 6 in H-blank, a range that wraps over the line
    // start. Bit 0 is set on the three lines after the screen height.
    if (CPU.V_Counter > PPU.ScreenHeight)
        r |= 0x80;
    if (CPU.Cycles >= Timings.HBlankStart || CPU.Cycles < Timings.HBlankEnd)
        r |= 0x40;
    if (CPU.V_Counter > PPU.ScreenHeight && CPU.V_Counter < PPU.ScreenHeight + 4)
        r |= 0x01;
    return r;
}

void CrvWriteCPURegister(uint8_t value, uint16_t address)
{
    uint8_t *rf = Memory.RegisterFile;
    if (address < 0x4200) {
        // $4017 writes are ignored entirely. $4016 also drives the joypad latch with bit 0, and
        // any other address below $4200 is only stored.
        if (address == 0x4017)
            return;
        if (address == 0x4016)
            CrvWriteJoypadLatch(value & 1);
    } else if (address >= 0x4300 && address <= 0x437F) {
        // Channel registers never reach the register file; during a transfer they are not written
        // at all.
        if (!CPU.InDMAorHDMA)
            WriteDMAChannel(value, address);
        return;
    } else if (address <= 0x421F) {
        if (!WriteSystemRegister(value, address))
            return;
    } else if (address >= 0x4800 && CoreSettings.SPC7110) {
        CrvWriteSPC7110Register(value, address);
    } else if (CoreSettings.SDD1 && (address & 0xFFFC) == 0x4804) {
        CrvWriteSDD1BankRegister(static_cast<uint8_t>(address - 0x4804), value & 7);
    }
    rf[address] = value;
}

uint8_t CrvReadCPURegister(uint16_t address)
{
    uint8_t *rf = Memory.RegisterFile;
    // The mask matches both $4016 and $4017.
    if (address < 0x4200)
        return (address & 0x7FFE) == 0x4016 ? CrvReadJoypadPort(address) : OpenBus;
    if (address >= 0x4300 && address <= 0x437F)
        return CPU.InDMAorHDMA ? OpenBus : ReadDMAChannel(address);
    switch (address) {
    case 0x4210: {
        // Reading $4210 clears the NMI flag in bit 7 and returns it once, with the version in the
        // low bits and bits 6-4 from the open bus.
        uint8_t c = rf[0x4210];
        rf[0x4210] = ChipVersions.CPUVersion;
        return static_cast<uint8_t>((c & 0x80) | (OpenBus & 0x70) | ChipVersions.CPUVersion);
    }
    case 0x4211:
        // Reading $4211 acknowledges a pending timer IRQ and reports it in bit 7.
        if (CPU.IRQLine) {
            CPU.IRQLine = 0;
            CPU.IRQTransition = 0;
            return static_cast<uint8_t>(0x80 | (OpenBus & 0x7F));
        }
        return OpenBus & 0x7F;
    case 0x4212: return static_cast<uint8_t>(CrvReadHVStatus() | (OpenBus & 0x3E));
    default: break;
    }
    // $4213 returns the last $4201 byte; $4214-$4217 return the multiply or divide results.
    if (address >= 0x4213 && address <= 0x421F)
        return rf[address];
    if (address >= 0x4800 && CoreSettings.SPC7110)
        return CrvReadSPC7110Register(address);
    if (CoreSettings.SDD1 && (address & 0xFFF8) == 0x4800)
        return rf[address];
    return OpenBus;
}

void CrvUpdateIRQPosition(bool initial)
{
    const int32_t h = PPU.IRQHBeamPos;
    const int32_t trigger = Timings.IRQTriggerCycles;
    const bool interlace = IPPU.Interlace;
    const bool field = FieldBit();

    // Four master cycles per dot after the trigger delay, 4 fewer at dot 0, plus the long dots.
    // For example h = 330 gives trigger + 1320 + 4.
    PPU.HTimerPosition = static_cast<int16_t>(trigger + 4 * h - (h == 0 ? 4 : 0) + LongDots(h));
    PPU.VTimerPosition = static_cast<int16_t>(PPU.IRQVBeamPos);

    // A V position at or beyond the frame's line count (one more when interlaced) can never match,
    // so no timer IRQ is scheduled.
    if (PPU.VTimerEnabled && PPU.VTimerPosition >= Timings.V_Max + (interlace ? 1 : 0)) {
        Timings.NextIRQTimer = kNoIRQTimer;
    } else if (!PPU.HTimerEnabled && !PPU.VTimerEnabled) {
        Timings.NextIRQTimer = kNoIRQTimer;
    } else if (!PPU.VTimerEnabled) {
        int32_t t = PPU.HTimerPosition;
        int32_t w = CPU.V_Counter;
        // With only the H timer on, the IRQ fires on every line. Once this line's point has
        // passed, the target moves to the next line.
        if (CPU.Cycles > t - trigger) {
            t += Timings.H_Max;
            w += 1;
        }
        if (w == 240 && field && !interlace)
            t = t - 4 + LongDots(h);
        Timings.NextIRQTimer = t;
    } else if (!PPU.HTimerEnabled) {
        // With only the V timer on, the IRQ fires 4 cycles before the trigger delay into the
        // target line. When the timer is switched on during that line, the time is counted from
        // now.
        if (initial && CPU.V_Counter == PPU.VTimerPosition)
            Timings.NextIRQTimer = CPU.Cycles + trigger - 4;
        else
            Timings.NextIRQTimer = CyclesUntil(trigger - 4, PPU.VTimerPosition);
    } else {
        int32_t t = CyclesUntil(PPU.HTimerPosition, PPU.VTimerPosition);
        bool f = field;
        // The line-240 correction needs the field of the target line. It flips when the target
        // falls in the next frame: an earlier line, or the same line at more than a whole line
        // away.
        if (PPU.VTimerPosition < CPU.V_Counter || (PPU.VTimerPosition == CPU.V_Counter && t > Timings.H_Max))
            f = !f;
        if (PPU.VTimerPosition == 240 && f && !interlace)
            t = t - 4 + LongDots(h);
        Timings.NextIRQTimer = t;
    }
}
