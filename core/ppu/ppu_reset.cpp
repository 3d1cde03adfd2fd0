// Power-on and soft reset of the picture unit, the register file's start
// values, and the checks on a register state that comes from outside.
#include <cstring>

#include "bridge/hooks.h"
#include "cpu/timing.h"
#include "memory/memmap.h"
#include "ppu/colour_tables.h"
#include "ppu/graphics_state.h"
#include "ppu/ppu.h"
#include "ppu/tile_cache.h"

PPUState PPU;
PPUInternalState IPPU;

namespace {

// Fills every byte with the high byte of its address (0x2345 gets 0x23), then zeroes pages 0x21xx,
// 0x42xx, 0x40xx and 0x1000 to 0x1FFF and sets four single bytes. The clears and single writes
// must follow the loop or it would overwrite them, and kRegisterFileSize must exceed 0x4300 for
// the clears to stay in bounds.
void ResetRegisterFile()
{
    uint8_t *rf = Memory.RegisterFile;
    for (uint32_t a = 0; a < kRegisterFileSize; a++)
        rf[a] = static_cast<uint8_t>(a >> 8);
    std::memset(rf + 0x2100, 0, 0x100);
    std::memset(rf + 0x4200, 0, 0x100);
    std::memset(rf + 0x4000, 0, 0x100);
    std::memset(rf + 0x1000, 0, 0x1000);
    rf[0x4213] = 0xFF;
    rf[0x4201] = 0xFF;
    rf[0x2128] = 1;
    rf[0x2126] = 1;
}

}  // namespace

// Resets the register state and the renderer counters, but not M7HOFS, M7VOFS or M7byte. The
// colour tables are rebuilt only after Brightness and CGDATA have their start values, and the
// register file is reset last.
void CrvSoftResetPPU()
{
    PPU.VMA.High = 0;
    PPU.VMA.Increment = 1;
    PPU.VMA.Address = 0;
    PPU.VMA.FullGraphicCount = 0;
    PPU.VMA.Shift = 0;
    PPU.WRAM = 0;
    std::memset(PPU.BG, 0, sizeof PPU.BG);
    PPU.BGMode = 0;
    PPU.BG3Priority = 0;
    PPU.CGFLIP = 0;
    PPU.CGFLIPRead = 0;
    PPU.CGADD = 0;

    // Each start colour packs 5-bit channels from the index: red from bits 0-2, green from bits
    // 3-5 and blue from bit 7 only. For c = 0xFF, red 28, green 28 and blue 16 give 28 | 896 |
    // 16384 = 0x439C, and c = 0 gives 0.
    for (uint32_t c = 0; c < 256; c++) {
        uint32_t r = (c & 7) << 2;
        uint32_t g = ((c >> 3) & 7) << 2;
        uint32_t b = ((c >> 6) & 2) << 3;
        PPU.CGDATA[c] = static_cast<uint16_t>(r | g << 5 | b << 10);
    }

    std::memset(PPU.OBJ, 0, sizeof PPU.OBJ);
    PPU.OBJThroughMain = 0;
    PPU.OBJThroughSub = 0;
    PPU.OBJAddition = 0;
    PPU.OBJNameBase = 0;
    PPU.OBJNameSelect = 0;
    PPU.OBJSizeSelect = 0;
    PPU.OAMAddr = 0;
    PPU.SavedOAMAddr = 0;
    PPU.OAMPriorityRotation = 0;
    PPU.OAMFlip = 0;
    PPU.OAMReadFlip = 0;
    PPU.OAMTileAddress = 0;
    PPU.OAMWriteRegister = 0;
    std::memset(PPU.OAMData, 0, sizeof PPU.OAMData);
    PPU.FirstSprite = 0;
    PPU.LastSprite = 127;
    PPU.SpriteOverflowFlags = 0;
    PPU.HTimerEnabled = 0;
    PPU.VTimerEnabled = 0;

    // Both timer positions start one past the largest beam counter value in Timings.
    PPU.HTimerPosition = static_cast<int16_t>(Timings.H_Max + 1);
    PPU.VTimerPosition = static_cast<int16_t>(Timings.V_Max + 1);
    PPU.IRQHBeamPos = 0x1FF;
    PPU.IRQVBeamPos = 0x1FF;

    PPU.HBeamFlip = 0;
    PPU.VBeamFlip = 0;
    PPU.HBeamPosLatched = 0;
    PPU.VBeamPosLatched = 0;
    PPU.GunHLatch = 0;
    PPU.GunVLatch = kNoGunLatch;
    PPU.HVBeamCounterLatched = 0;
    PPU.Mode7HFlip = 0;
    PPU.Mode7VFlip = 0;
    PPU.Mode7Repeat = 0;
    PPU.MatrixA = PPU.MatrixB = PPU.MatrixC = PPU.MatrixD = 0;
    PPU.CentreX = PPU.CentreY = 0;
    PPU.Mosaic = 0;
    std::memset(PPU.BGMosaic, 0, sizeof PPU.BGMosaic);

    PPU.Window1Left = 1;
    PPU.Window1Right = 0;
    PPU.Window2Left = 1;
    PPU.Window2Right = 0;
    PPU.RecomputeClipWindows = 1;
    std::memset(PPU.ClipCounts, 0, sizeof PPU.ClipCounts);
    std::memset(PPU.ClipWindowOverlapLogic, 0, sizeof PPU.ClipWindowOverlapLogic);
    std::memset(PPU.ClipWindow1Enable, 0, sizeof PPU.ClipWindow1Enable);
    std::memset(PPU.ClipWindow2Enable, 0, sizeof PPU.ClipWindow2Enable);
    // memset writes the byte 1, which gives each one-byte element the value 1.
    std::memset(PPU.ClipWindow1Inside, 1, sizeof PPU.ClipWindow1Inside);
    std::memset(PPU.ClipWindow2Inside, 1, sizeof PPU.ClipWindow2Inside);

    PPU.ForcedBlanking = 1;
    PPU.FixedColourRed = PPU.FixedColourGreen = PPU.FixedColourBlue = 0;
    PPU.Brightness = 0;
    // 224 is one of the two heights CrvCheckPPUState accepts.
    PPU.ScreenHeight = 224;
    PPU.Need16x8Multiply = 0;
    PPU.BGnxOFSbyte = 0;
    PPU.HDMA = 0;
    PPU.HDMAEnded = 0;
    PPU.OpenBus1 = 0;
    PPU.OpenBus2 = 0;

    IPPU.SpritesChanged = 1;
    CrvClearTileCacheFlags();
    PPU.VRAMReadBuffer = 0;

    GFX.InterlaceCountdown = 0;
    IPPU.Interlace = 0;
    IPPU.InterlaceSprites = 0;
    IPPU.DoubleWidth = 0;
    IPPU.DoubleHeight = 0;
    IPPU.CurrentLine = 0;
    IPPU.FirstUndrawnLine = 0;
    IPPU.PassBreak = 0;
    std::memset(LinePassEnd, 0, sizeof LinePassEnd);

    IPPU.MaxBrightness = 0;
    IPPU.DrawThisFrame = 1;
    IPPU.RenderedWidth = 256;
    IPPU.RenderedHeight = 224;
    IPPU.FramesThisSecond = 0;
    IPPU.DrawnFramesThisSecond = 0;
    IPPU.DrawnFramesLastSecond = 0;
    IPPU.SkippedFrames = 0;
    IPPU.FrameSkipCounter = 0;

    CrvRebuildColourTables();
    CrvBuildDirectColourMaps();

    ResetRegisterFile();
}

// A full reset is a soft reset plus clearing the Mode 7 offsets and M7byte, which the soft reset
// keeps.
void CrvResetPPU()
{
    CrvSoftResetPPU();
    PPU.M7HOFS = 0;
    PPU.M7VOFS = 0;
    PPU.M7byte = 0;
}

// Forces rebuilds without touching register state: RenderPass recomputes the clip windows when
// RecomputeClipWindows is set, and the sprite lines are rebuilt when SpritesChanged is seen.
void CrvInvalidateRenderCaches()
{
    PPU.RecomputeClipWindows = 1;
    IPPU.SpritesChanged = 1;
    CrvClearTileCacheFlags();
}

// Checks a register state from outside before it is used and leaves both s and PPU unchanged. The
// else-if chain stops at the first bad scalar field, so Brightness 16 reports "Brightness" even if
// other fields are also bad. A Mosaic of 0 with any BGMosaic flag set is refused.
bool CrvCheckPPUState(const PPUState &s)
{
    const char *bad = nullptr;
    if (s.Brightness > 15)
        bad = "Brightness";
    else if (s.ScreenHeight != 224 && s.ScreenHeight != 239)
        bad = "ScreenHeight";
    else if (s.BGMode > 7)
        bad = "BGMode";
    else if (s.OAMAddr > 0x1FF || s.SavedOAMAddr > 0x1FF)
        bad = "OAMAddr";
    else if (s.FirstSprite > 127)
        bad = "FirstSprite";
    else if (s.WRAM > 0x1FFFF)
        bad = "WRAM";
    else if (s.Mosaic > 16 || (s.Mosaic == 0 && (s.BGMosaic[0] | s.BGMosaic[1] | s.BGMosaic[2] | s.BGMosaic[3])))
        bad = "Mosaic";
    else if (s.MosaicStart > 239)
        bad = "MosaicStart";
    else if (s.FixedColourRed > 31 || s.FixedColourGreen > 31 || s.FixedColourBlue > 31)
        bad = "FixedColour";
    else if (s.VMA.Shift > 7 || (s.VMA.FullGraphicCount != 0 && s.VMA.FullGraphicCount != 32 &&
                                 s.VMA.FullGraphicCount != 64 && s.VMA.FullGraphicCount != 128))
        bad = "VMA";
    else if (s.OBJNameBase & ~0xC000 || s.OBJNameSelect & ~0x6000)
        bad = "OBJNameBase";
    else if (s.Mode7Repeat > 3)
        bad = "Mode7Repeat";
    // These loops run only when every scalar field passed. They don't stop early, so when several
    // arrays fail, the last failing group, in the order BG, OBJ, ClipWindowOverlapLogic, is the
    // one named.
    if (!bad) {
        for (const BGLayerState &bg : s.BG)
            if ((bg.SCBase & ~0x7C00) || (bg.NameBase & ~0x7000) || bg.SCSize > 3)
                bad = "BG";
        for (const SpriteState &o : s.OBJ)
            if (o.Name > 0x1FF || o.Palette > 7 || o.Priority > 3)
                bad = "OBJ";
        for (uint8_t logic : s.ClipWindowOverlapLogic)
            if (logic > 3)
                bad = "ClipWindowOverlapLogic";
    }
    // Only one field name is logged, and false tells the caller to refuse the whole state.
    if (bad) {
        CrvLog("picture unit state refused: %s out of range", bad);
        return false;
    }
    return true;
}
