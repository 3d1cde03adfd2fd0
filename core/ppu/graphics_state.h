// The renderer's working record: frame buffer, sub-screen and depth buffers,
// the selected drawers, the per-line register latches, the message queue and
// the on-screen image.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "host/machine.h"
#include "host/video.h"
#include "ppu/ppu_state.h"

// Drawer families (the tile renderer's tables hold one member per layout and
// colour-math operation).
using CrvTileDrawer = void (*)(uint32_t TileWord, uint32_t Offset, uint32_t RowOffset, uint32_t LineCount);
using CrvClippedTileDrawer = void (*)(uint32_t TileWord, uint32_t Offset, uint32_t StartPixel, uint32_t Width,
                                      uint32_t RowOffset, uint32_t LineCount);
using CrvMosaicPixelDrawer = void (*)(uint32_t TileWord, uint32_t Offset, uint32_t RowOffset, uint32_t StartPixel,
                                      uint32_t Width, uint32_t LineCount);
using CrvBackdropDrawer = void (*)(uint32_t Offset, uint32_t Left, uint32_t Right);
using CrvMode7Drawer = void (*)(uint32_t Left, uint32_t Right, uint32_t DepthBase);

struct SpriteLineEntry {
    uint8_t Sprite;  // 0xFF ends the list
    uint8_t Row;
};

struct SpriteLine {
    uint8_t OverFlags;
    int16_t TileBudget;
    SpriteLineEntry Entries[128];
};

constexpr uint32_t kScreenBufferPixels = 512 * 542;
constexpr uint32_t kScreenBufferTopRows = 32;

struct GraphicsState {
    uint32_t RowPitch = 1024;
    uint32_t RowPixels = 512;
    uint32_t PlaneSize = 512 * 478;
    std::vector<uint16_t> ScreenBuffer;
    uint16_t *Screen = nullptr;
    uint16_t *SubScreen = nullptr;
    uint8_t *DepthBuffer = nullptr;
    uint8_t *SubDepthBuffer = nullptr;
    uint16_t *Target = nullptr;
    uint8_t *TargetDepth = nullptr;
    uint16_t *HalfSubTable = nullptr;
    uint32_t LineStride = 512;
    uint32_t LinesPerTile = 8;
    const uint16_t *ColourMap = nullptr;
    const uint16_t *UnclippedColourMap = nullptr;
    // The backdrop's colours: the screen colours, or in a pass of mixed
    // brightness the LevelColours row of the level being drawn.
    const uint16_t *Colours = IPPU.ScreenColours;
    // The pass's lines differ in brightness: the level drawers run, and
    // Level says which level's Colours, FixedColour and CappedAddTable are
    // in place (the tile fetch's maps stay at the pass's first level).
    uint8_t MixedLevels = 0;
    uint8_t Level = 0;
    uint32_t LevelFixedColours[16] = {};  // FixedColour at each level of the pass
    uint32_t PassLevels = 0;              // bit b set for each level among the pass's lines
    // Bit n: chunk n of the levels' fixed-colour palettes was checked in this
    // pass of mixed brightness.
    uint16_t LevelChunksChecked = 0;
    uint8_t DepthTest = 0;
    uint8_t DepthWrite = 0;
    uint32_t FixedColour = 0;
    uint8_t InterlaceCountdown = 0;
    uint32_t FirstLine = 0;
    uint32_t LastLine = 0;
    uint8_t ClipToBlack = 0;
    uint8_t SpriteWidths[128] = {};
    uint8_t SpriteVisibleTiles[128] = {};
    const ClipSpans *ActiveClips = nullptr;  // six records: IPPU.Clips[0] or [1]
    SpriteLine SpriteLines[239] = {};
    CrvBackdropDrawer MathBackdropDrawer = nullptr;
    CrvBackdropDrawer PlainBackdropDrawer = nullptr;
    CrvTileDrawer MathTileDrawer = nullptr;
    CrvTileDrawer PlainTileDrawer = nullptr;
    CrvClippedTileDrawer MathClippedTileDrawer = nullptr;
    CrvClippedTileDrawer PlainClippedTileDrawer = nullptr;
    CrvMosaicPixelDrawer MathMosaicPixelDrawer = nullptr;
    CrvMosaicPixelDrawer PlainMosaicPixelDrawer = nullptr;
    CrvMode7Drawer MathMode7BG1Drawer = nullptr;
    CrvMode7Drawer PlainMode7BG1Drawer = nullptr;
    CrvMode7Drawer MathMode7BG2Drawer = nullptr;
    CrvMode7Drawer PlainMode7BG2Drawer = nullptr;
    std::deque<InfoMessage> InfoMessageQueue;  // oldest first, at most 4
    char FrameText[256] = {};
    OSDImageState OSDImage;
};

extern GraphicsState GFX;

// Per-line latches, taken at each line's render position.
struct LineScrollRecord {
    struct {
        uint16_t VOffset;  // one above the register value
        uint16_t HOffset;
    } BG[4];
};

struct LineMatrixRecord {
    int16_t MatrixA;
    int16_t MatrixB;
    int16_t MatrixC;
    int16_t MatrixD;
    int16_t CentreX;
    int16_t CentreY;
    int16_t M7HOFS;
    int16_t M7VOFS;
};

extern LineScrollRecord LineScroll[240];
extern LineMatrixRecord LineMatrix[240];
// The brightness each line was latched with.
extern uint8_t LineLevel[240];
// Set on a line after which a brightness write would have ended the pass
// (see CrvBreakPendingLines).
extern uint8_t LinePassEnd[240];

// Vertical mosaic alignment of a pass, for the tile layers and Mode 7 alike:
// blocks of `size` lines counted from the line of the last mosaic change.
// The difference is taken unsigned, so a pass above that line aligns as the
// hardware's counter does. The first block's line is signed: a block that
// began above line 0 is still drawn instead of wrapping past the pass.
struct MosaicRows {
    uint32_t Offset;     // rows of the first block that lie above the pass
    int32_t FirstBlock;  // line the first block takes its samples from
};

constexpr MosaicRows CrvMosaicRows(uint32_t firstLine, uint32_t mosaicStart, uint32_t size)
{
    uint32_t offset = (firstLine - mosaicStart) % size;
    return {offset, static_cast<int32_t>(firstLine) - static_cast<int32_t>(offset)};
}

// A pass's lines of the levels in `levels` (bit per level) are drawn by the
// level drawers: each level's screen colours converted and its fixed colour
// worked out, the pass's own level (that of its first line) current.
// math_on: the fixed colour is in use.
void CrvBeginMixedLevels(uint32_t levels, uint32_t level, bool math_on);
// The tables of `level` back in place, as a pass of that level leaves them.
void CrvEndMixedLevels(uint32_t level);

// After a snapshot has restored the registers.
void CrvRecomputeScreenGeometry();
