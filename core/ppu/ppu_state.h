// Picture-unit records: the programmed register state (saved) and the
// renderer's derived state (not saved).
#pragma once
#include <cstdint>

struct VMAState {
    uint8_t High;
    uint8_t Increment;
    uint16_t Address;
    uint16_t Mask1;
    uint16_t FullGraphicCount;
    uint16_t Shift;
};

struct PPUState {
    VMAState VMA;
    uint32_t WRAM;
    uint16_t OAMAddr;
    uint16_t SavedOAMAddr;
    uint8_t OAMPriorityRotation;
    uint8_t OAMFlip;
    uint8_t FirstSprite;
    uint8_t HVBeamCounterLatched;
    uint8_t ForcedBlanking;
    uint8_t Brightness;
    uint16_t ScreenHeight;
    uint8_t HDMA;
    uint8_t HDMAEnded;
};

struct PPUInternalState {
    uint8_t SpritesChanged;
    uint8_t *TileCaches[7];
    uint8_t *TileCacheFlags[7];
    uint8_t Interlace;
    uint8_t RenderThisFrame;
    uint8_t MaxBrightness;
    int32_t CurrentLine;
    int32_t PreviousLine;
    uint32_t RenderedFramesCount;
    uint8_t SpriteOverflowFlags;  // bits 6 and 7 of $213E
};

extern PPUState PPU;
extern PPUInternalState IPPU;

// Sizes of the seven tile caches in tiles of 64 bytes.
constexpr uint32_t kTileCacheTiles[7] = {4096, 2048, 1024, 4096, 4096, 2048, 2048};
