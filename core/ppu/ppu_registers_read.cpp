// B-bus reads: chip ports, the sound ports, the picture unit's readable
// registers $2134-$213F with its two open-bus latches, the work-RAM port, and
// the beam-counter latches.
#include "apu/apu.h"
#include "bridge/core_settings.h"
#include "chips/chip_hooks.h"
#include "cpu/cpu_state.h"
#include "cpu/dma.h"
#include "cpu/timing.h"
#include "memory/memmap.h"
#include "ppu/ppu.h"
#include "ppu/ppu_internal.h"
#include "ppu/ppu_io.h"
#include "sa1/sa1.h"

namespace {

// A light-gun latch is due once the beam has passed its stored position: any later line, or the
// same line once CPU.Cycles reaches GunHLatch * 4 (for example, dot 100 is due from cycle 400).
// kNoGunLatch means no latch is pending.
bool GunLatchDue()
{
    if (PPU.GunVLatch == kNoGunLatch)
        return false;
    return CPU.V_Counter > PPU.GunVLatch || (CPU.V_Counter == PPU.GunVLatch && CPU.Cycles >= PPU.GunHLatch * 4);
}

// An unforced latch needs bit 7 of the value held for $4213 in the register file.
bool LatchEnabled(bool force) { return force || (Memory.RegisterFile[0x4213] & 0x80); }

uint8_t ReadOAM()
{
    // The OAM address and flip choose how the next sprite lists are built.
    CrvSettlePendingLines();
    // With address bit 8 set, the read reaches the 32-byte table at byte 512, and only the low
    // four address bits count (0x10F reads bytes 542/543). Otherwise the byte index is the word
    // address times two.
    uint32_t n = (PPU.OAMAddr & 0x100) ? 512 + ((PPU.OAMAddr & 0x0F) << 1) : PPU.OAMAddr * 2u;
    uint8_t r;
    // The flip picks the low or high byte. Only the high-byte read steps the address, and
    // CrvFollowOAMAddress keeps a rotated first sprite in step with it.
    if (!(PPU.OAMFlip & 1)) {
        r = PPU.OAMData[n];
    } else {
        r = PPU.OAMData[n + 1];
        PPU.OAMAddr = (PPU.OAMAddr + 1) & 0x1FF;
        CrvFollowOAMAddress();
    }
    PPU.OAMFlip ^= 1;
    return r;
}

uint8_t ReadCGRAM()
{
    // CGRAM reads give the low byte first, then 7 bits of the high byte with bit 7 taken from the
    // second open-bus latch. CGADD steps only after the high byte and wraps at 256 through the
    // uint8_t cast.
    uint16_t c = PPU.CGDATA[PPU.CGADD];
    uint8_t r;
    if (!PPU.CGFLIPRead) {
        r = c & 0xFF;
    } else {
        r = static_cast<uint8_t>(((c >> 8) & 0x7F) | (PPU.OpenBus2 & 0x80));
        PPU.CGADD = static_cast<uint8_t>(PPU.CGADD + 1);
    }
    PPU.CGFLIPRead ^= 1;
    return r;
}

uint8_t ReadBeamCounter(uint8_t &flip, uint16_t latched)
{
    // A gun hit that is already due becomes the latched position before the byte is read, so this
    // read returns it.
    CrvApplyGunLatch(false);
    // The second read gives bit 8 of the 9-bit counter, with the other bits coming from OpenBus2.
    // Each result also becomes OpenBus2.
    uint8_t r = flip ? static_cast<uint8_t>(((latched >> 8) & 1) | (PPU.OpenBus2 & 0xFE)) : (latched & 0xFF);
    flip ^= 1;
    PPU.OpenBus2 = r;
    return r;
}

uint8_t ReadPictureRegister(uint16_t address)
{
    uint8_t *rf = Memory.RegisterFile;
    uint8_t r;
    switch (address) {
    // These write-only ports return the first open-bus latch unchanged.
    case 0x2104:
    case 0x2105:
    case 0x2106:
    case 0x2108:
    case 0x2109:
    case 0x210A:
    case 0x2114:
    case 0x2115:
    case 0x2116:
    case 0x2118:
    case 0x2119:
    case 0x211A:
    case 0x2124:
    case 0x2125:
    case 0x2126:
    case 0x2128:
    case 0x2129:
    case 0x212A: return PPU.OpenBus1;
    case 0x2134:
    case 0x2135:
    case 0x2136:
        // The product is worked out only on a read after a $211B/$211C write: signed MatrixA times
        // the signed last byte written to $211C, kept as 24 bits. For example, 256 * -1 = 0xFFFF00
        // gives $2134=00, $2135=FF, $2136=FF.
        if (PPU.Need16x8Multiply) {
            int32_t p =
                static_cast<int32_t>(PPU.MatrixA) * static_cast<int8_t>(static_cast<uint16_t>(PPU.MatrixB) >> 8);
            rf[0x2134] = static_cast<uint8_t>(p);
            rf[0x2135] = static_cast<uint8_t>(p >> 8);
            rf[0x2136] = static_cast<uint8_t>(p >> 16);
            PPU.Need16x8Multiply = 0;
        }
        return PPU.OpenBus1 = rf[address];
    case 0x2137: CrvLatchCounters(false); return PPU.OpenBus1;
    case 0x2138: return PPU.OpenBus1 = ReadOAM();
    // The byte comes from the buffered word. The refill and the address step happen only on the
    // byte that VMA.High names, so reading both bytes moves the address once.
    case 0x2139:
        r = PPU.VRAMReadBuffer & 0xFF;
        if (!PPU.VMA.High) {
            CrvPrefetchVRAM();
            CrvStepVRAMAddress();
        }
        return PPU.OpenBus1 = r;
    case 0x213A:
        r = PPU.VRAMReadBuffer >> 8;
        if (PPU.VMA.High) {
            CrvPrefetchVRAM();
            CrvStepVRAMAddress();
        }
        return PPU.OpenBus1 = r;
    case 0x213B: return PPU.OpenBus2 = ReadCGRAM();
    case 0x213C: return ReadBeamCounter(PPU.HBeamFlip, PPU.HBeamPosLatched);
    case 0x213D: return ReadBeamCounter(PPU.VBeamFlip, PPU.VBeamPosLatched);
    case 0x213E:
        // The sprite flags of the lines drawn so far must be in.
        CrvFlushPendingLines();
        // Bit 4 comes from the first open-bus latch, next to the sprite overflow flags and the
        // chip version.
        r = static_cast<uint8_t>((PPU.OpenBus1 & 0x10) | PPU.SpriteOverflowFlags | ChipVersions.PPU1Version);
        return PPU.OpenBus1 = r;
    case 0x213F:
        // A $213F read resets both counter flips. It reports the latch bits 7-6 and then clears
        // bit 6, so the next read shows 0 there unless a new latch has happened.
        CrvApplyGunLatch(false);
        PPU.HBeamFlip = 0;
        PPU.VBeamFlip = 0;
        r = static_cast<uint8_t>((rf[0x213F] & 0xC0) | (PPU.OpenBus2 & 0x20) | (CoreSettings.PAL ? 0x10 : 0) |
                                 ChipVersions.PPU2Version);
        rf[0x213F] &= ~0x40;
        return PPU.OpenBus2 = r;
    case 0x2180:
        // During a work-RAM DMA or HDMA the port reads open bus and the address does not move.
        // Otherwise the address wraps at 0x1FFFF.
        if (CPU.InWRAMDMAorHDMA)
            return OpenBus;
        r = Memory.WorkRAM[PPU.WRAM];
        PPU.WRAM = (PPU.WRAM + 1) & 0x1FFFF;
        return r;
    default: return OpenBus;
    }
}

}  // namespace

void CrvLatchCounters(bool force)
{
    if (LatchEnabled(force)) {
        PPU.HVBeamCounterLatched = 1;
        PPU.VBeamPosLatched = static_cast<uint16_t>(CPU.V_Counter);
        int32_t hc = CPU.Cycles;
        // Dots 323 and 327 of a full line last 6 cycles, all others 4.
        if (Timings.H_Max == Timings.H_Max_Master) {
            if (hc >= 1292)
                hc -= 2;
            if (hc >= 1308)
                hc -= 2;
        }
        PPU.HBeamPosLatched = static_cast<uint16_t>(hc / 4);
        Memory.RegisterFile[0x213F] |= 0x40;
    }
    // A gun hit that is already due is discarded here, so the position just latched stands.
    if (GunLatchDue())
        PPU.GunVLatch = kNoGunLatch;
}

void CrvApplyGunLatch(bool force)
{
    if (!GunLatchDue())
        return;
    if (LatchEnabled(force)) {
        PPU.HVBeamCounterLatched = 1;
        PPU.VBeamPosLatched = PPU.GunVLatch;
        PPU.HBeamPosLatched = PPU.GunHLatch;
        Memory.RegisterFile[0x213F] |= 0x40;
    }
    // The due hit is cleared even when latching is disabled, so it never fires later.
    PPU.GunVLatch = kNoGunLatch;
}

uint8_t CrvReadPPURegister(uint16_t address)
{
    if (CoreSettings.MSU1 && (address & 0xFFF8) == 0x2000)
        return CrvReadMSU1Register(address);
    if (address < 0x2100)
        return OpenBus;
    // During a transfer from A-bus to B-bus, B-bus reads give open bus. Addresses from $2200 up
    // fold onto $21xx.
    if (CPU.InDMAorHDMA) {
        if (CPU.ActiveChannel >= 0 && !DMA[CPU.ActiveChannel & 7].ReverseTransfer)
            return OpenBus;
        if (address >= 0x2200)
            address = 0x2100 | (address & 0xFF);
    }
    // $2140-$217F reach the four sound ports, mirrored every four bytes.
    if ((address & 0xFFC0) == 0x2140)
        return CrvReadAPUPort(address & 3);
    if (address <= 0x2183)
        return ReadPictureRegister(address);
    if (CoreSettings.SuperFX && address >= 0x3000 && address <= 0x32FF)
        return CrvReadSuperFXRegister(address);
    if (CoreSettings.SA1 && address >= 0x2200)
        return CrvReadSA1Register(address);
    if (CoreSettings.BS && address >= 0x2188 && address <= 0x219F)
        return CrvReadBSXRegister(address);
    if (CoreSettings.SRTC && address == 0x2800)
        return CrvReadSRTCRegister(address);
    return OpenBus;
}
