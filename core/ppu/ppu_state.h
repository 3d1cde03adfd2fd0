// Picture-unit records: the programmed register state (saved in snapshots as
// block "PPU") and the renderer's derived state (never saved).
#pragma once
#include <cstdint>
#include <type_traits>

// One window target's spans on the 256-pixel line.
struct ClipSpans {
    uint8_t SpanCount;
    uint8_t DrawMode[6];  // bit 0: colours drawn as they are, bit 1: colour math allowed
    uint16_t Left[6];     // inclusive
    uint16_t Right[6];    // exclusive
};

enum : uint8_t {
    DrawModeColour = 1,
    DrawModeMath = 2,
};

struct VMAState {
    uint8_t High;
    uint8_t Increment;
    uint16_t Address;
    uint16_t Mask1;
    uint16_t FullGraphicCount;
    uint16_t Shift;
};

struct BGLayerState {
    uint16_t SCBase;
    uint16_t HOffset;
    uint16_t VOffset;
    uint8_t BGSize;
    uint16_t NameBase;
    uint16_t SCSize;
};

struct SpriteState {
    int16_t HPos;
    uint16_t VPos;
    uint8_t HFlip;
    uint8_t VFlip;
    uint16_t Name;
    uint8_t Priority;
    uint8_t Palette;
    uint8_t Size;
};

struct PPUState {
    VMAState VMA;
    uint32_t WRAM;
    BGLayerState BG[4];
    uint8_t BGMode;
    uint8_t BG3Priority;
    uint8_t CGFLIP;
    uint8_t CGFLIPRead;
    uint8_t CGADD;
    uint8_t CGSavedByte;
    uint16_t CGDATA[256];
    SpriteState OBJ[128];
    uint8_t OBJThroughMain;
    uint8_t OBJThroughSub;
    uint8_t OBJAddition;
    uint16_t OBJNameBase;
    uint16_t OBJNameSelect;
    uint8_t OBJSizeSelect;
    uint16_t OAMAddr;
    uint16_t SavedOAMAddr;
    uint8_t OAMPriorityRotation;
    uint8_t OAMFlip;
    uint8_t OAMReadFlip;
    uint16_t OAMTileAddress;
    uint16_t OAMWriteRegister;
    uint8_t OAMData[544];
    uint8_t FirstSprite;
    uint8_t LastSprite;
    uint8_t SpriteOverflowFlags;  // 0x40 range over, 0x80 time over; not saved
    uint8_t HTimerEnabled;
    uint8_t VTimerEnabled;
    int16_t HTimerPosition;
    int16_t VTimerPosition;
    uint16_t IRQHBeamPos;
    uint16_t IRQVBeamPos;
    uint8_t HBeamFlip;
    uint8_t VBeamFlip;
    uint16_t HBeamPosLatched;
    uint16_t VBeamPosLatched;
    uint16_t GunHLatch;
    uint16_t GunVLatch;  // kNoGunLatch: none pending
    uint8_t HVBeamCounterLatched;
    uint8_t Mode7HFlip;
    uint8_t Mode7VFlip;
    uint8_t Mode7Repeat;
    int16_t MatrixA;
    int16_t MatrixB;
    int16_t MatrixC;
    int16_t MatrixD;
    int16_t CentreX;
    int16_t CentreY;
    int16_t M7HOFS;
    int16_t M7VOFS;
    uint8_t Mosaic;
    uint8_t MosaicStart;
    uint8_t BGMosaic[4];
    uint8_t Window1Left;
    uint8_t Window1Right;
    uint8_t Window2Left;
    uint8_t Window2Right;
    uint8_t RecomputeClipWindows;
    uint8_t ClipCounts[6];
    uint8_t ClipWindowOverlapLogic[6];
    uint8_t ClipWindow1Enable[6];
    uint8_t ClipWindow2Enable[6];
    uint8_t ClipWindow1Inside[6];
    uint8_t ClipWindow2Inside[6];
    uint8_t ForcedBlanking;
    uint8_t FixedColourRed;
    uint8_t FixedColourGreen;
    uint8_t FixedColourBlue;
    uint8_t Brightness;  // 0-15, a row of BrightnessTable
    uint16_t ScreenHeight;
    uint8_t Need16x8Multiply;  // snapshot entry "Need16x8Mulitply", as stored files spell it
    uint8_t BGnxOFSbyte;
    uint8_t M7byte;
    uint8_t HDMA;
    uint8_t HDMAEnded;
    uint8_t OpenBus1;
    uint8_t OpenBus2;
    uint16_t VRAMReadBuffer;
};
static_assert(std::is_trivially_copyable_v<PPUState>);

struct PPUInternalState {
    ClipSpans Clips[2][6];  // [main, sub][BG1-BG4, OBJ, colour window]
    uint8_t SpritesChanged;
    uint8_t *TileCaches[7];
    uint8_t *TileCacheFlags[7];
    uint8_t Interlace;
    uint8_t InterlaceSprites;  // $2133 & 2
    uint8_t PseudoHires;       // $2133 & 8
    uint8_t DoubleWidth;
    uint8_t DoubleHeight;
    int32_t CurrentLine;       // one past the last latched line
    int32_t FirstUndrawnLine;  // FirstUndrawnLine .. CurrentLine - 1 are pending
    int32_t PassBreak;         // one past the last LinePassEnd line pending; 0: none
    const uint8_t *BrightnessRow;
    uint16_t ScreenColours[256];
    // The brightness ScreenColours and CappedAddTable are converted for; a
    // brightness change reaches them when the next line is drawn.
    uint8_t ScreenColoursBrightness;
    uint8_t MaxBrightness;
    uint8_t DrawThisFrame;
    int32_t RenderedWidth;
    int32_t RenderedHeight;
    uint32_t FramesThisSecond;
    uint32_t DrawnFramesThisSecond;
    uint32_t DrawnFramesLastSecond;
    uint32_t TotalFrames;
    uint32_t SkippedFrames;
    uint32_t FrameSkipCounter;
};
static_assert(std::is_trivially_copyable_v<PPUInternalState>);

extern PPUState PPU;
extern PPUInternalState IPPU;

constexpr uint16_t kNoGunLatch = 1000;

// Sizes of the seven tile caches in tiles of 64 bytes.
constexpr uint32_t kTileCacheTiles[7] = {4096, 2048, 1024, 4096, 4096, 2048, 2048};
