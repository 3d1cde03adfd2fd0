// The frame cycle the line scheduler drives: frame start, the per-line
// register latches, the batched drawing of pending lines and the drawing left
// at frame end. Also the frame buffers' start-up and shut-down.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "cpu/cpu_state.h"
#include "memory/memmap.h"
#include "overlay/osd.h"
#include "ppu/colour_tables.h"
#include "ppu/composition.h"
#include "ppu/graphics_state.h"
#include "ppu/ppu.h"
#include "ppu/tile_cache.h"

GraphicsState GFX;
LineScrollRecord LineScroll[240];
LineMatrixRecord LineMatrix[240];
uint8_t LineLevel[240];
uint8_t LinePassEnd[240];

namespace {

bool OddField() { return Memory.RegisterFile[0x213F] & 0x80; }

// Colour math not switched off entirely by $2130 bits 4-5.
bool ColourMathPossible() { return (Memory.RegisterFile[0x2130] & 0x30) != 0x30; }

void LatchFrameGeometry()
{
    uint8_t s = Memory.RegisterFile[0x2133];
    IPPU.MaxBrightness = PPU.Brightness;
    IPPU.Interlace = s & 1;
    IPPU.InterlaceSprites = s & 2;
    IPPU.PseudoHires = s & 8;
    IPPU.DoubleWidth = IPPU.PseudoHires || PPU.BGMode == 5 || PPU.BGMode == 6;
    IPPU.RenderedWidth = IPPU.DoubleWidth ? 512 : 256;
    if (IPPU.Interlace) {
        GFX.LineStride = 2 * GFX.RowPixels;
        IPPU.RenderedHeight = 2 * PPU.ScreenHeight;
        GFX.InterlaceCountdown++;
        IPPU.DoubleHeight = 1;
    } else {
        GFX.LineStride = GFX.RowPixels;
        IPPU.RenderedHeight = PPU.ScreenHeight;
        IPPU.DoubleHeight = 0;
    }
}

// Lines 0 .. lines - 1 drawn 256 wide become 512 wide by pixel doubling.
void WidenDrawnLines(uint32_t lines)
{
    for (uint32_t y = 0; y < lines; y++) {
        uint16_t *row = GFX.Screen + y * GFX.LineStride;
        for (int x = 255; x >= 0; x--)
            row[2 * x] = row[2 * x + 1] = row[x];
    }
}

// Lines drawn one per row move into the doubled layout, one line down.
void SpreadDrawnLines(uint32_t first)
{
    for (int32_t y = static_cast<int32_t>(first) - 2; y >= 0; y--)
        std::memmove(GFX.Screen + (y + 1) * 1024, GFX.Screen + y * 512, 1024 * sizeof(uint16_t));
}

// Both depth planes start each frame at 0. Every line is drawn once a frame,
// and the drawers of a line read and write only its own row, within the
// rendered width: clearing the rows as they are drawn gives the same
// depths as clearing the whole planes when the frame starts.
void ClearDepthRows(uint32_t first, uint32_t last)
{
    for (uint32_t y = first; y <= last; y++) {
        std::memset(GFX.DepthBuffer + y * GFX.LineStride, 0, IPPU.RenderedWidth);
        std::memset(GFX.SubDepthBuffer + y * GFX.LineStride, 0, IPPU.RenderedWidth);
    }
}

}  // namespace

uint16_t *CrvFieldScreen() { return GFX.Screen + ((GFX.InterlaceCountdown > 0 && OddField()) ? GFX.RowPixels : 0); }

bool CrvInitGraphics()
{
    CrvBuildBitPlaneTables();
    std::memset(BlackColourMap, 0, sizeof BlackColourMap);
    IPPU.SpritesChanged = 1;
    CoreSettings.DisabledLayers = 0;
    CoreSettings.BackdropOverride = 0;
    CrvRebuildColourTables();
    CrvBuildDirectColourMaps();

    GFX.ScreenBuffer.resize(kScreenBufferPixels, 0);
    GFX.Screen = GFX.ScreenBuffer.data() + kScreenBufferTopRows * GFX.RowPixels;

    GFX.HalfSubTable = static_cast<uint16_t *>(std::malloc(0x10000 * sizeof(uint16_t)));
    GFX.SubScreen = static_cast<uint16_t *>(std::malloc(GFX.PlaneSize * sizeof(uint16_t)));
    GFX.DepthBuffer = static_cast<uint8_t *>(std::malloc(GFX.PlaneSize));
    GFX.SubDepthBuffer = static_cast<uint8_t *>(std::malloc(GFX.PlaneSize));
    if (!GFX.HalfSubTable || !GFX.SubScreen || !GFX.DepthBuffer || !GFX.SubDepthBuffer) {
        CrvFreeGraphics();
        CrvLog("the frame buffers could not be allocated");
        return false;
    }

    std::memset(GFX.HalfSubTable, 0, 0x10000 * sizeof(uint16_t));
    for (uint32_t i = 0; i < 0x10000; i++) {
        uint32_t r = i >> 11, g = (i >> 5) & 0x3F, b = i & 0x1F;
        GFX.HalfSubTable[i] = static_cast<uint16_t>(((r >= 16 ? r - 16 : 0) << 11) | ((g >= 32 ? g - 32 : 0) << 5) |
                                                    (b >= 16 ? b - 16 : 0));
    }
    return true;
}

void CrvFreeGraphics()
{
    std::free(GFX.HalfSubTable);
    std::free(GFX.SubScreen);
    std::free(GFX.DepthBuffer);
    std::free(GFX.SubDepthBuffer);
    GFX.HalfSubTable = nullptr;
    GFX.SubScreen = nullptr;
    GFX.DepthBuffer = nullptr;
    GFX.SubDepthBuffer = nullptr;
}

void CrvRecomputeScreenGeometry() { LatchFrameGeometry(); }

void CrvStartScreenRefresh()
{
    uint8_t c = GFX.InterlaceCountdown;
    bool draw = IPPU.DrawThisFrame;
    bool keep_geometry = false;
    if (c > 0) {
        GFX.InterlaceCountdown = --c;
        if (draw && c > 0 && OddField())
            keep_geometry = true;  // the odd field after a mid-frame switch to interlace
    }
    if (draw) {
        if (!keep_geometry) {
            if (!CrvBeginFrame()) {
                IPPU.DrawThisFrame = 0;
                return;
            }
            LatchFrameGeometry();
            IPPU.DrawnFramesThisSecond++;
        }
        PPU.MosaicStart = 0;
        PPU.RecomputeClipWindows = 1;
        IPPU.CurrentLine = 0;
        IPPU.FirstUndrawnLine = 0;
        IPPU.PassBreak = 0;
        std::memset(LinePassEnd, 0, sizeof LinePassEnd);
    }

    if (++IPPU.FramesThisSecond == static_cast<uint32_t>(Memory.FrameRate)) {
        IPPU.DrawnFramesLastSecond = IPPU.DrawnFramesThisSecond;
        IPPU.FramesThisSecond = 0;
        IPPU.DrawnFramesThisSecond = 0;
    }
    CrvAgeInfoMessages();
    IPPU.TotalFrames++;
}

void CrvLatchLineRegisters(uint8_t line)
{
    if (!IPPU.DrawThisFrame) {
        if (IPPU.SpritesChanged)
            CrvBuildSpriteLines();
        PPU.SpriteOverflowFlags |= GFX.SpriteLines[line].OverFlags;
        return;
    }
    LineScrollRecord &s = LineScroll[line];
    int layers = 4;
    if (PPU.BGMode == 7) {
        LineMatrix[line] = {PPU.MatrixA, PPU.MatrixB, PPU.MatrixC, PPU.MatrixD,
                            PPU.CentreX, PPU.CentreY, PPU.M7HOFS,  PPU.M7VOFS};
        layers = 2;
    }
    for (int i = 0; i < layers; i++) {
        s.BG[i].VOffset = static_cast<uint16_t>(PPU.BG[i].VOffset + 1);
        s.BG[i].HOffset = PPU.BG[i].HOffset;
    }
    LineLevel[line] = PPU.Brightness;
    IPPU.CurrentLine = line + 1;
}

void CrvBreakPendingLines()
{
    if (IPPU.FirstUndrawnLine == IPPU.CurrentLine)
        return;
    LinePassEnd[IPPU.CurrentLine - 1] = 1;
    IPPU.PassBreak = IPPU.CurrentLine;
}

void CrvSettleBrokenLines()
{
    const int32_t current = IPPU.CurrentLine;
    IPPU.CurrentLine = IPPU.PassBreak;
    CrvRenderPendingLines();
    IPPU.CurrentLine = current;
}

namespace {

// Bit b set for every level b among lines first .. last.
uint32_t LevelsOf(uint32_t first, uint32_t last)
{
    uint32_t levels = 0;
    for (uint32_t y = first; y <= last; y++)
        levels |= 1u << LineLevel[y];
    return levels;
}

}  // namespace

void CrvBeginMixedLevels(uint32_t levels, uint32_t level, bool math_on)
{
    CrvPrepareLevelColours(levels);
    for (uint32_t rest = levels; rest; rest &= rest - 1) {
        const uint32_t b = static_cast<uint32_t>(__builtin_ctz(rest));
        const uint8_t *row = BrightnessTable[b];
        GFX.LevelFixedColours[b] =
            math_on ? CrvPackColour(row[PPU.FixedColourRed], row[PPU.FixedColourGreen], row[PPU.FixedColourBlue])
                    : GFX.FixedColour;
    }
    GFX.Level = static_cast<uint8_t>(level);
    GFX.PassLevels = levels;
    GFX.LevelChunksChecked = 0;
    GFX.MixedLevels = 1;
}

void CrvEndMixedLevels(uint32_t level)
{
    GFX.MixedLevels = 0;
    GFX.Colours = IPPU.ScreenColours;
    std::memcpy(CappedAddTable, BrightnessLevelSets.capped[level], sizeof CappedAddTable);
    GFX.FixedColour = GFX.LevelFixedColours[level];
    GFX.Level = static_cast<uint8_t>(level);
}

namespace {

// One pass over the pending lines, all drawn at brightness `level` unless
// `mixed` allows the level drawers for lines of several levels.
void RenderPass(uint32_t level, bool mixed)
{
    if (IPPU.InterlaceSprites || IPPU.SpritesChanged)
        CrvBuildSpriteLines();
    PPU.SpriteOverflowFlags |= GFX.SpriteLines[GFX.LastLine].OverFlags;

    GFX.FirstLine = static_cast<uint32_t>(IPPU.FirstUndrawnLine);
    GFX.LastLine = static_cast<uint32_t>(IPPU.CurrentLine - 1);
    if (GFX.LastLine > static_cast<uint32_t>(PPU.ScreenHeight - 1))
        GFX.LastLine = PPU.ScreenHeight - 1;

    if (PPU.ForcedBlanking) {
        uint16_t *screen = CrvFieldScreen();
        for (uint32_t y = GFX.FirstLine; y <= GFX.LastLine; y++)
            std::memset(screen + y * GFX.LineStride, 0, IPPU.RenderedWidth * sizeof(uint16_t));
        IPPU.FirstUndrawnLine = IPPU.CurrentLine;
        return;
    }

    CrvUseBrightness(level);
    if (PPU.RecomputeClipWindows) {
        CrvComputeClipWindows();
        PPU.RecomputeClipWindows = 0;
    }

    if (!IPPU.DoubleWidth && (PPU.BGMode == 5 || PPU.BGMode == 6 || IPPU.PseudoHires)) {
        WidenDrawnLines(GFX.FirstLine);
        IPPU.DoubleWidth = 1;
        IPPU.RenderedWidth = 512;
    }

    if (!IPPU.DoubleHeight && IPPU.Interlace && (PPU.BGMode == 5 || PPU.BGMode == 6)) {
        IPPU.DoubleHeight = 1;
        IPPU.RenderedHeight = 2 * PPU.ScreenHeight;
        GFX.LineStride = 2 * GFX.RowPixels;
        GFX.InterlaceCountdown = 2;
        SpreadDrawnLines(GFX.FirstLine);
    }

    const uint8_t *rf = Memory.RegisterFile;
    bool math_on = ColourMathPossible() && (rf[0x2131] & 0x3F);
    if (math_on) {
        const uint8_t *row = IPPU.BrightnessRow;
        GFX.FixedColour = CrvPackColour(row[PPU.FixedColourRed], row[PPU.FixedColourGreen], row[PPU.FixedColourBlue]);
    }

    ClearDepthRows(GFX.FirstLine, GFX.LastLine);
    const uint32_t levels = mixed ? LevelsOf(GFX.FirstLine, GFX.LastLine) : 0;
    mixed = levels & (levels - 1);
    if (mixed)
        CrvBeginMixedLevels(levels, level, math_on);
    bool hires = PPU.BGMode == 5 || PPU.BGMode == 6 || IPPU.PseudoHires;
    if (hires || (math_on && (rf[0x2130] & 2) && (rf[0x212D] & 0x1F)))
        CrvRenderScreen(1);
    CrvRenderScreen(0);
    if (mixed)
        CrvEndMixedLevels(level);

    IPPU.FirstUndrawnLine = IPPU.CurrentLine;
}

// Whether lines of different levels may share one pass: in the 256-wide
// layout without mosaic and outside Mode 7 every line is drawn the same
// whichever pass it is in. The mosaic blocks take their scroll from a
// pass's first line, the wide layouts and Mode 7 have no level drawers.
bool LevelsShareAPass()
{
    const bool hires = PPU.BGMode == 5 || PPU.BGMode == 6 || IPPU.PseudoHires;
    const bool mosaic = PPU.Mosaic >= 2 && (PPU.BGMosaic[0] | PPU.BGMosaic[1] | PPU.BGMosaic[2] | PPU.BGMosaic[3]) != 0;
    return !IPPU.DoubleWidth && !hires && PPU.BGMode != 7 && !mosaic;
}

}  // namespace

void CrvRenderPendingLines()
{
    if (!IPPU.PassBreak) {
        RenderPass(PPU.Brightness, false);
        return;
    }
    // Lines first .. end - 1 hold remembered pass ends; each run between
    // them has one level.
    const int32_t first = IPPU.FirstUndrawnLine, end = IPPU.CurrentLine;
    if (LevelsShareAPass()) {
        RenderPass(LineLevel[first], true);
        // Each pass after a remembered end would have begun by taking in the
        // sprite flags of the end's line; the flags only grow down the
        // screen, so the last end before the pass's own last line decides.
        for (int32_t y = end - 2; y >= first; y--) {
            if (LinePassEnd[y]) {
                PPU.SpriteOverflowFlags |= GFX.SpriteLines[std::min<int32_t>(y, PPU.ScreenHeight - 1)].OverFlags;
                break;
            }
        }
    } else {
        int32_t start = first;
        for (int32_t y = first; y < end; y++) {
            if (LinePassEnd[y] || y == end - 1) {
                IPPU.CurrentLine = y + 1;
                RenderPass(LineLevel[start], false);
                start = y + 1;
            }
        }
    }
    std::memset(LinePassEnd + first, 0, static_cast<size_t>(end - first));
    IPPU.PassBreak = 0;
    // The register's level again for whatever is drawn next.
    CrvBuildDirectColourMaps();
}

void CrvEndScreenRefresh()
{
    if (IPPU.DrawThisFrame)
        CrvFlushPendingLines();
}

bool CrvScreenIsFirstField() { return GFX.InterlaceCountdown > 0 && !OddField(); }
