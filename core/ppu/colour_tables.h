// Palette and direct colours after the screen brightness, as RGB565.
#pragma once
#include <cstdint>

#include "ppu/ppu_state.h"

extern const uint8_t BrightnessTable[16][32];
// Colour-math sums limited to the brightest channel value of the brightness.
extern uint8_t CappedAddTable[64];
// Eight maps (by palette number) of the 256 BBGGGRRR direct-colour pixels,
// those of the current brightness: one set per brightness is built once.
extern const uint16_t (*DirectColourMaps)[256];
// Used while a span is clipped to black; all zero.
extern uint16_t BlackColourMap[256];

// The direct-colour maps and capped sums of every brightness level.
struct BrightnessSets {
    uint16_t direct[16][8][256];
    uint8_t capped[16][64];
};
extern const BrightnessSets BrightnessLevelSets;
// The screen colours of the brightness levels converted since the palette
// last changed; CrvPrepareLevelColours fills the ones a pass needs.
extern uint16_t LevelColours[16][256];

// 5-bit channels to RGB565, green's top bit copied into bit 5.
constexpr uint16_t CrvPackColour(uint32_t r, uint32_t g, uint32_t b)
{
    return static_cast<uint16_t>((r << 11) | (g << 6) | ((g & 0x10) << 1) | b);
}

// A 15-bit BGR colour through one brightness row.
inline uint16_t CrvConvertColour(uint16_t colour, const uint8_t *row)
{
    return CrvPackColour(row[colour & 0x1F], row[(colour >> 5) & 0x1F], row[(colour >> 10) & 0x1F]);
}

// Every table converted for the current brightness and palette, at once.
void CrvRebuildColourTables();
// The brightness row and the direct-colour maps of the current brightness:
// a pointer switch, all a brightness change costs at once.
void CrvBuildDirectColourMaps();
// The screen colours and capped sums to the current brightness; called
// before lines are drawn and by the palette port.
void CrvFollowBrightness(uint32_t level);
inline void CrvUpdateScreenColours()
{
    if (IPPU.ScreenColoursBrightness != PPU.Brightness) [[unlikely]]
        CrvFollowBrightness(PPU.Brightness);
}
// Every table for brightness `level` (the level of the lines being drawn,
// which may differ from the register's by now).
void CrvUseBrightness(uint32_t level);
// LevelColours valid for every level whose bit is set in `levels`.
void CrvPrepareLevelColours(uint32_t levels);
// The palette port stored entry `index` of CGDATA.
void CrvUpdateScreenColour(uint8_t index);
