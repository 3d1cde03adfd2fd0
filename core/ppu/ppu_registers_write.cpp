// B-bus writes: chip ports, the sound ports, the picture unit's registers
// $2100-$2133 with their data ports, and the work-RAM port.
#include "apu/apu.h"
#include "bridge/core_settings.h"
#include "chips/chip_hooks.h"
#include "cpu/cpu_state.h"
#include "cpu/dma.h"
#include "memory/memmap.h"
#include "ppu/colour_tables.h"
#include "ppu/graphics_state.h"
#include "ppu/ppu.h"
#include "ppu/ppu_internal.h"
#include "ppu/ppu_io.h"
#include "ppu/tile_cache.h"
#include "sa1/sa1.h"

void CrvPrefetchVRAM()
{
    // The buffer holds the little-endian word at the translated offset. The high byte's index
    // wraps at 64 KiB.
    uint32_t o = CrvTranslatedVRAMOffset();
    PPU.VRAMReadBuffer = static_cast<uint16_t>(Memory.VideoRAM[o] | (Memory.VideoRAM[(o + 1) & 0xFFFF] << 8));
}

namespace {

// Dropped while the picture is being drawn and the guard is on.
void WriteVRAMByte(uint8_t value, uint32_t high)
{
    // Any broken pass is settled before VRAM changes. The tile caches at o are then invalidated so
    // the tiles are decoded again from the new bytes. `high` selects the byte of the word.
    CrvSettlePendingLines();
    uint32_t o = CrvTranslatedVRAMOffset();
    Memory.VideoRAM[o + high] = value;
    CrvInvalidateTileCaches(o);
}

void WriteBrightness(uint8_t v, uint8_t old)
{
    // v and old are the new and previous $2100 values, and nothing but the OAM reload below runs
    // when they are equal.
    if (v != old) {
        // The pending lines keep their latched levels; force blank, and the
        // first level 15 of the frame (the adds stop being capped), still
        // end the pass.
        if (((v ^ old) & 0x80) || ((v & 0x0F) == 15 && IPPU.MaxBrightness != 15))
            CrvFlushPendingLines();
        else
            CrvBreakPendingLines();
        // A new level rebuilds the direct-colour maps. MaxBrightness keeps the highest level
        // reached, which feeds the level-15 test above.
        if ((v & 0x0F) != PPU.Brightness) {
            PPU.Brightness = v & 0x0F;
            CrvBuildDirectColourMaps();
            if (PPU.Brightness > IPPU.MaxBrightness)
                IPPU.MaxBrightness = PPU.Brightness;
        }
        if ((v & 0x80) != (old & 0x80))
            PPU.ForcedBlanking = v >> 7;
    }
    // Leaving force blank on the first V-blank line reloads the OAM address.
    if ((old & 0x80) && CPU.V_Counter == PPU.ScreenHeight + 1) {
        PPU.OAMAddr = PPU.SavedOAMAddr;
        // With rotation on, the first sprite is the saved address's low byte halved (for example,
        // 0x0A gives sprite 5); without rotation it is sprite 0. The sprite lists are rebuilt only
        // if a word was half written or the first sprite moves.
        uint8_t t = PPU.OAMPriorityRotation ? static_cast<uint8_t>((PPU.SavedOAMAddr & 0xFF) >> 1) : 0;
        if ((PPU.OAMFlip & 1) || PPU.FirstSprite != t) {
            PPU.FirstSprite = t;
            IPPU.SpritesChanged = 1;
        }
        PPU.OAMFlip = 0;
    }
}

void WriteScreenMode(uint8_t v, uint8_t old)
{
    // Pseudo-hires (bit 3) and the interlace bits (0-1) draw the pending lines before they change.
    // The height bit does not flush here.
    if ((old ^ v) & 8) {
        CrvFlushPendingLines();
        IPPU.PseudoHires = v & 8;
    }
    // Bit 2 selects 239 or 224 lines; a double-height frame renders twice that many rows.
    PPU.ScreenHeight = (v & 4) ? 239 : 224;
    IPPU.RenderedHeight = IPPU.DoubleHeight ? PPU.ScreenHeight * 2 : PPU.ScreenHeight;
    if ((old ^ v) & 3) {
        CrvFlushPendingLines();
        // Only a change of sprite interlace marks the sprite lists for rebuilding.
        if ((old ^ v) & 2)
            IPPU.SpritesChanged = 1;
        IPPU.Interlace = v & 1;
        IPPU.InterlaceSprites = v & 2;
    }
}

void WriteWindowEnables(uint8_t v, int target)
{
    // The low nibble sets record `target` and the high nibble sets `target + 1`, so $2123-$2125
    // cover records 0-5. For each window, the even bit set means outside, and the odd bit enables
    // it.
    for (int half = 0; half < 2; half++) {
        uint8_t bits = static_cast<uint8_t>(v >> (4 * half));
        int t = target + half;
        PPU.ClipWindow1Inside[t] = !(bits & 1);
        PPU.ClipWindow1Enable[t] = (bits >> 1) & 1;
        PPU.ClipWindow2Inside[t] = !(bits & 4);
        PPU.ClipWindow2Enable[t] = (bits >> 3) & 1;
    }
    PPU.RecomputeClipWindows = 1;
}

void WriteHOffset(int layer, uint8_t v)
{
    BGLayerState &bg = PPU.BG[layer];
    // The new byte becomes bits 8-15. The latch gives its bits 3-7, and bits 0-2 come from bits
    // 8-10 of the previous offset. Example: latch 0x35, byte 0x01, old offset 0x0200 gives 0x0132.
    // The latch is shared by all layers.
    bg.HOffset = static_cast<uint16_t>((v << 8) | (PPU.BGnxOFSbyte & 0xF8) | ((bg.HOffset >> 8) & 7));
    PPU.BGnxOFSbyte = v;
}

void WriteVOffset(int layer, uint8_t v)
{
    // Two writes of 0x20 then 0x01 give 0x0120, with the earlier byte low.
    PPU.BG[layer].VOffset = static_cast<uint16_t>((v << 8) | PPU.BGnxOFSbyte);
    PPU.BGnxOFSbyte = v;
}

int16_t Mode7Word(uint8_t v)
{
    // Mode 7 has its own byte latch: the earlier byte is the low half. $210D and $210E feed both
    // this latch and BG1's scroll latch.
    int16_t w = static_cast<int16_t>((v << 8) | PPU.M7byte);
    PPU.M7byte = v;
    return w;
}

// $2100-$2133 and $2180-$2183. Registers that act only on a change have
// already been compared with the register file by the caller.
void WritePictureRegister(uint8_t v, uint16_t address, uint8_t old)
{
    switch (address) {
    case 0x2100: WriteBrightness(v, old); break;
    case 0x2101:
        // The name base is 0, 0x4000, 0x8000 or 0xC000. Name select is bits 3-4 shifted to 0,
        // 0x2000, 0x4000 or 0x6000.
        PPU.OBJNameBase = static_cast<uint16_t>((v & 3) << 14);
        PPU.OBJNameSelect = static_cast<uint16_t>((v & 0x18) << 10);
        PPU.OBJSizeSelect = v >> 5;
        IPPU.SpritesChanged = 1;
        break;
    case 0x2102:
        // The OAM address and flip choose how the next sprite lists are built.
        CrvSettlePendingLines();
        // The 9-bit address takes bit 8 from $2103. It is saved for the reload when force blank
        // ends at the first V-blank line.
        PPU.OAMAddr = static_cast<uint16_t>(((Memory.RegisterFile[0x2103] & 1) << 8) | v);
        PPU.OAMFlip = 0;
        PPU.OAMReadFlip = 0;
        PPU.SavedOAMAddr = PPU.OAMAddr;
        CrvFollowOAMAddress();
        break;
    case 0x2103:
        CrvSettlePendingLines();
        PPU.OAMAddr = static_cast<uint16_t>(((v & 1) << 8) | Memory.RegisterFile[0x2102]);
        PPU.OAMPriorityRotation = v >> 7;
        // Turning rotation off puts sprite 0 first again, rebuilding the lists only if the first
        // sprite moves.
        if (PPU.OAMPriorityRotation) {
            CrvFollowOAMAddress();
        } else if (PPU.FirstSprite != 0) {
            PPU.FirstSprite = 0;
            IPPU.SpritesChanged = 1;
        }
        PPU.OAMFlip = 0;
        PPU.OAMReadFlip = 0;
        PPU.SavedOAMAddr = PPU.OAMAddr;
        break;
    case 0x2104: CrvWriteOAMData(v); break;
    case 0x2105:
        for (int i = 0; i < 4; i++)
            PPU.BG[i].BGSize = (v >> (4 + i)) & 1;
        PPU.BGMode = v & 7;
        // Only mode 1 with bit 3 set (low nibble 9) raises BG3's priority.
        PPU.BG3Priority = (v & 0x0F) == 9;
        // Interlace counts for the tile layers only in modes 5-7. Otherwise it stays off even when
        // $2133 bit 0 is set.
        IPPU.Interlace = PPU.BGMode >= 5 ? (Memory.RegisterFile[0x2133] & 1) : 0;
        break;
    case 0x2106: {
        uint32_t line = CPU.V_Counter & 0xFF;
        PPU.MosaicStart = line <= PPU.ScreenHeight ? static_cast<uint8_t>(line) : 0;
        PPU.Mosaic = static_cast<uint8_t>((v >> 4) + 1);
        for (int i = 0; i < 4; i++)
            PPU.BGMosaic[i] = v & (1 << i);
        break;
    }
    case 0x2107:
    case 0x2108:
    case 0x2109:
    case 0x210A: {
        BGLayerState &bg = PPU.BG[address - 0x2107];
        bg.SCSize = v & 3;
        bg.SCBase = static_cast<uint16_t>((v & 0x7C) << 8);
        break;
    }
    case 0x210B:
        PPU.BG[0].NameBase = static_cast<uint16_t>((v & 7) << 12);
        PPU.BG[1].NameBase = static_cast<uint16_t>(((v >> 4) & 7) << 12);
        break;
    case 0x210C:
        PPU.BG[2].NameBase = static_cast<uint16_t>((v & 7) << 12);
        PPU.BG[3].NameBase = static_cast<uint16_t>(((v >> 4) & 7) << 12);
        break;
    case 0x210D:
        PPU.M7HOFS = Mode7Word(v);
        WriteHOffset(0, v);
        break;
    case 0x210E:
        PPU.M7VOFS = Mode7Word(v);
        WriteVOffset(0, v);
        break;
    case 0x210F: WriteHOffset(1, v); break;
    case 0x2110: WriteVOffset(1, v); break;
    case 0x2111: WriteHOffset(2, v); break;
    case 0x2112: WriteVOffset(2, v); break;
    case 0x2113: WriteHOffset(3, v); break;
    case 0x2114: WriteVOffset(3, v); break;
    case 0x2115: {
        // Increment settings 2 and 3 both step by 128 words.
        static const uint8_t kIncrements[4] = {1, 32, 128, 128};
        PPU.VMA.High = v >> 7;
        PPU.VMA.Increment = kIncrements[v & 3];
        // Translation settings 1-3 give group counts 32, 64 and 128, masks 0xFF, 0x1FF and 0x3FF,
        // and shifts 5, 6 and 7. Setting 0 turns translation off.
        if (v & 0x0C) {
            uint32_t i = (v >> 2) & 3;
            PPU.VMA.FullGraphicCount = static_cast<uint16_t>(16u << i);
            PPU.VMA.Mask1 = static_cast<uint16_t>(PPU.VMA.FullGraphicCount * 8 - 1);
            PPU.VMA.Shift = static_cast<uint16_t>(4 + i);
        } else {
            PPU.VMA.FullGraphicCount = 0;
        }
        break;
    }
    case 0x2116:
        PPU.VMA.Address = static_cast<uint16_t>((PPU.VMA.Address & 0xFF00) | v);
        // Each address write refills the read buffer, so the first data read returns the word at
        // the new address.
        CrvPrefetchVRAM();
        break;
    case 0x2117:
        PPU.VMA.Address = static_cast<uint16_t>((PPU.VMA.Address & 0x00FF) | (v << 8));
        CrvPrefetchVRAM();
        break;
    case 0x2118: CrvWriteVRAMLow(v); break;
    case 0x2119: CrvWriteVRAMHigh(v); break;
    case 0x211A: {
        uint8_t repeat = v >> 6;
        // A repeat setting of 1 is stored as 0.
        PPU.Mode7Repeat = repeat == 1 ? 0 : repeat;
        PPU.Mode7VFlip = (v >> 1) & 1;
        PPU.Mode7HFlip = v & 1;
        break;
    }
    case 0x211B:
        PPU.MatrixA = Mode7Word(v);
        // Writing either factor marks the $2134-$2136 product stale until the next read there.
        PPU.Need16x8Multiply = 1;
        break;
    case 0x211C:
        PPU.MatrixB = Mode7Word(v);
        PPU.Need16x8Multiply = 1;
        break;
    case 0x211D: PPU.MatrixC = Mode7Word(v); break;
    case 0x211E: PPU.MatrixD = Mode7Word(v); break;
    case 0x211F: PPU.CentreX = Mode7Word(v); break;
    case 0x2120: PPU.CentreY = Mode7Word(v); break;
    case 0x2121:
        // Setting the address restarts both the write pairing and the read pairing on a low byte.
        PPU.CGFLIP = 0;
        PPU.CGFLIPRead = 0;
        PPU.CGADD = v;
        break;
    case 0x2122: CrvWriteCGRAMData(v); break;
    case 0x2123: WriteWindowEnables(v, 0); break;
    case 0x2124: WriteWindowEnables(v, 2); break;
    case 0x2125: WriteWindowEnables(v, 4); break;
    case 0x2126:
        PPU.Window1Left = v;
        PPU.RecomputeClipWindows = 1;
        break;
    case 0x2127:
        PPU.Window1Right = v;
        PPU.RecomputeClipWindows = 1;
        break;
    case 0x2128:
        PPU.Window2Left = v;
        PPU.RecomputeClipWindows = 1;
        break;
    case 0x2129:
        PPU.Window2Right = v;
        PPU.RecomputeClipWindows = 1;
        break;
    case 0x212A:
        for (int i = 0; i < 4; i++)
            PPU.ClipWindowOverlapLogic[i] = (v >> (2 * i)) & 3;
        PPU.RecomputeClipWindows = 1;
        break;
    case 0x212B:
        PPU.ClipWindowOverlapLogic[4] = v & 3;
        PPU.ClipWindowOverlapLogic[5] = (v >> 2) & 3;
        PPU.RecomputeClipWindows = 1;
        break;
    case 0x212C:
    case 0x212D:
    case 0x212E:
    case 0x212F:
    case 0x2130: PPU.RecomputeClipWindows = 1; break;
    case 0x2131: break;
    case 0x2132:
        // Bits 7, 6 and 5 choose which components take the 5-bit intensity, so one write can set
        // several.
        if (v & 0x80)
            PPU.FixedColourBlue = v & 0x1F;
        if (v & 0x40)
            PPU.FixedColourGreen = v & 0x1F;
        if (v & 0x20)
            PPU.FixedColourRed = v & 0x1F;
        break;
    case 0x2133:
        // Not every bit of it draws the pending lines first.
        CrvSettlePendingLines();
        WriteScreenMode(v, old);
        break;
    case 0x2180:
        // While a work-RAM DMA or HDMA runs, the port and its address registers ignore writes. The
        // address is 17 bits and wraps at 0x1FFFF.
        if (!CPU.InWRAMDMAorHDMA) {
            Memory.WorkRAM[PPU.WRAM] = v;
            PPU.WRAM = (PPU.WRAM + 1) & 0x1FFFF;
        }
        break;
    case 0x2181:
        if (!CPU.InWRAMDMAorHDMA)
            PPU.WRAM = (PPU.WRAM & 0x1FF00) | v;
        break;
    case 0x2182:
        if (!CPU.InWRAMDMAorHDMA)
            PPU.WRAM = (PPU.WRAM & 0x100FF) | (static_cast<uint32_t>(v) << 8);
        break;
    case 0x2183:
        if (!CPU.InWRAMDMAorHDMA)
            PPU.WRAM = (PPU.WRAM & 0xFFFF) | (static_cast<uint32_t>(v & 1) << 16);
        break;
    default: break;
    }
}

// Registers that do nothing but the write-through when the value is unchanged,
// and first draw the pending lines when it changes. $2100 and $2133 handle
// their own flushes.
constexpr bool ActsOnlyOnChange(uint16_t a)
{
    // $2100 is listed because it only acts on a change, but the caller does not return early for
    // it: its OAM reload must run even when the value repeats.
    return a == 0x2100 || a == 0x2101 || (a >= 0x2105 && a <= 0x210C) || a == 0x211A || (a >= 0x2123 && a <= 0x2133);
}

}  // namespace

void CrvWriteOAMData(uint8_t v)
{
    // Low-table bytes pair up in OAMWriteRegister and are stored on the second write. High-table
    // bytes are stored one at a time. Either way, the pending lines are drawn only when a byte
    // actually changes.
    CrvSettlePendingLines();
    bool second = PPU.OAMFlip & 1;
    if (!second)
        PPU.OAMWriteRegister = static_cast<uint16_t>((PPU.OAMWriteRegister & 0xFF00) | v);

    if (PPU.OAMAddr & 0x100) {
        uint32_t n = 512 + ((PPU.OAMAddr & 0x0F) << 1) + (PPU.OAMFlip & 1);
        if (v != PPU.OAMData[n]) {
            CrvFlushPendingLines();
            PPU.OAMData[n] = v;
            IPPU.SpritesChanged = 1;
            // Each high-table byte covers four sprites. For sprite j, bit 2j is X bit 8 (set makes
            // the high byte 0xFF) and bit 2j+1 is the size. Example: byte 513 covers sprites 4-7,
            // and v=0x01 puts sprite 4's X high byte at 0xFF.
            uint32_t s = 4 * (n - 512);
            for (uint32_t j = 0; j < 4; j++) {
                SpriteState &o = PPU.OBJ[s + j];
                if (v & (1 << (2 * j)))
                    o.HPos = static_cast<int16_t>((o.HPos & 0xFF) | 0xFF00);
                else
                    o.HPos = static_cast<int16_t>(o.HPos & 0xFF);
                o.Size = v & (2 << (2 * j));
            }
        }
    } else if (second) {
        PPU.OAMWriteRegister = static_cast<uint16_t>((PPU.OAMWriteRegister & 0x00FF) | (v << 8));
        uint8_t lo = PPU.OAMWriteRegister & 0xFF;
        uint32_t n = PPU.OAMAddr * 2u;
        if (lo != PPU.OAMData[n] || v != PPU.OAMData[n + 1]) {
            CrvFlushPendingLines();
            PPU.OAMData[n] = lo;
            PPU.OAMData[n + 1] = v;
            IPPU.SpritesChanged = 1;
            SpriteState &o = PPU.OBJ[PPU.OAMAddr >> 1];
            // An even word holds X's low byte and Y. An odd word holds the 9-bit name, the
            // palette, the priority and the two flips.
            if (!(PPU.OAMAddr & 1)) {
                o.HPos = static_cast<int16_t>((o.HPos & 0xFF00) | lo);
                o.VPos = v;
            } else {
                o.Name = PPU.OAMWriteRegister & 0x1FF;
                o.Palette = (v >> 1) & 7;
                o.Priority = (v >> 4) & 3;
                o.HFlip = (v >> 6) & 1;
                o.VFlip = v >> 7;
            }
        }
    }

    // The flip toggles on every byte, but the address steps only after the second. Under rotation,
    // a first byte at an odd address still marks the sprite lists changed.
    PPU.OAMFlip ^= 1;
    if (second) {
        PPU.OAMAddr = (PPU.OAMAddr + 1) & 0x1FF;
        CrvFollowOAMAddress();
    } else if (PPU.OAMPriorityRotation && (PPU.OAMAddr & 1)) {
        IPPU.SpritesChanged = 1;
    }
}

void CrvWriteVRAMLow(uint8_t v)
{
    // The address steps even when the write is dropped. VMA.High clear steps on the low byte, and
    // set steps on the high byte.
    if (!CrvVRAMWriteBlocked())
        WriteVRAMByte(v, 0);
    if (!PPU.VMA.High)
        CrvStepVRAMAddress();
}

void CrvWriteVRAMHigh(uint8_t v)
{
    if (!CrvVRAMWriteBlocked())
        WriteVRAMByte(v, 1);
    if (PPU.VMA.High)
        CrvStepVRAMAddress();
}

void CrvWriteCGRAMData(uint8_t v)
{
    // The first byte is only held. The second byte supplies 7 bits and stores the colour, drawing
    // the pending lines first only when the entry changes. CGADD then steps and wraps at 256.
    if (!PPU.CGFLIP) {
        PPU.CGSavedByte = v;
        PPU.CGFLIP = 1;
        return;
    }
    uint8_t hi = v & 0x7F;
    uint16_t &entry = PPU.CGDATA[PPU.CGADD];
    if (hi != (entry >> 8) || PPU.CGSavedByte != (entry & 0xFF)) {
        CrvFlushPendingLines();
        entry = static_cast<uint16_t>(hi << 8 | PPU.CGSavedByte);
        CrvUpdateScreenColour(PPU.CGADD);
    }
    PPU.CGADD = static_cast<uint8_t>(PPU.CGADD + 1);
    PPU.CGFLIP = 0;
}

void CrvWritePPURegister(uint8_t value, uint16_t address)
{
    uint8_t *rf = Memory.RegisterFile;
    // During a transfer from B-bus to A-bus, B-bus writes are ignored entirely, with no
    // write-through.
    if (CPU.InDMAorHDMA) {
        if (CPU.ActiveChannel >= 0 && DMA[CPU.ActiveChannel & 7].ReverseTransfer)
            return;
        if (address >= 0x2200)
            address = 0x2100 | (address & 0xFF);
    }

    if (CoreSettings.MSU1 && (address & 0xFFF8) == 0x2000) {
        CrvWriteMSU1Register(address, value);
    } else if ((address & 0xFFC0) == 0x2140) {
        CrvWriteAPUPort(address & 3, value);
    } else if (address < 0x2100) {
        // write-through only
    } else if (address <= 0x2183) {
        // $2134-$213F are read-only, and writes to them also skip the write-through.
        if (address >= 0x2134 && address <= 0x213F)
            return;
        uint8_t old = rf[address];
        // An unchanged value returns before the write-through, since the register file already
        // holds it. $2133 does its own settling and flushing inside WriteScreenMode.
        if (ActsOnlyOnChange(address) && address != 0x2100) {
            if (value == old)
                return;
            if (address != 0x2133)
                CrvFlushPendingLines();
        }
        WritePictureRegister(value, address, old);
    } else if (CoreSettings.SuperFX && address >= 0x3000 && address <= 0x32FF) {
        CrvWriteSuperFXRegister(value, address);
        return;
    } else if (CoreSettings.SA1 && address >= 0x2200) {
        if (address <= 0x23FF) {
            CrvWriteSA1Register(value, address);
            return;
        }
    } else if (CoreSettings.BS && address >= 0x2188 && address <= 0x219F) {
        CrvWriteBSXRegister(value, address);
    } else if (CoreSettings.SRTC && address == 0x2801) {
        CrvWriteSRTCRegister(value, address);
    }
    rf[address] = value;
}
