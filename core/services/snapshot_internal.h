// Shared between the snapshot engine's files: the field tables of the core's
// records, the scratch record and the thumbnail.
#pragma once
#include <cstdint>

#include "services/snapshot.h"

// Fields that old files hold but the current records dropped land here.
constexpr int kSnapshotScratchSize = 16;
extern uint8_t SnapshotScratch[kSnapshotScratchSize];
// Position of "CPU" CPU_IRQActive (version 6 only) in the scratch record.
constexpr int kScratchIRQActive = 0;

struct StateFieldTable {
    const StateFieldDesc *fields;
    int count;
};

// "CPU" CPUState, "REG" CPURegisters, "PPU" PPUState, "DMA" the 8 channels
// as one array, "TIM" TimingState.
extern const StateFieldTable CPUStateTable;
extern const StateFieldTable RegistersStateTable;
extern const StateFieldTable PPUStateTable;
extern const StateFieldTable DMAStateTable;
extern const StateFieldTable TimingStateTable;
extern const StateFieldTable ThumbnailStateTable;
extern const StateFieldTable MovieSizeStateTable;

// The record of block "SHO": up to 512 x 478 pixels of 5-bit red, green and
// blue, row after row.
constexpr int kThumbnailMaxWidth = 512;
constexpr int kThumbnailMaxHeight = 478;
constexpr uint32_t kThumbnailDataSize = kThumbnailMaxWidth * kThumbnailMaxHeight * 3;
struct StateScreenshot {
    uint16_t Width;
    uint16_t Height;
    uint8_t Interlaced;
    uint8_t Data[kThumbnailDataSize];
};

struct MovieSizeRecord {
    uint32_t MovieInputDataSize;
};

// The thumbnail of the current frame.
void CrvBuildThumbnail(StateScreenshot &shot);
// Draws a loaded thumbnail into the screen buffer, as the picture after a load.
void CrvDrawThumbnail(const StateScreenshot &shot);
// One stored pixel as RGB565 (green widened by repeating its top bit).
inline uint16_t CrvThumbnailPixel(uint8_t r, uint8_t g, uint8_t b)
{
    return static_cast<uint16_t>((r & 31) << 11 | (g & 31) << 6 | (g & 16) << 1 | (b & 31));
}
