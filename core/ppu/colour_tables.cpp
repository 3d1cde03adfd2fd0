#include "ppu/colour_tables.h"

#include <cstring>

// Row b maps a 5-bit channel c to (2 * c * b + 15) / 30: c * b / 15 rounded,
// halves up.
constexpr uint8_t BrightnessTable[16][32] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2},
    {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4},
    {0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 6, 6, 6, 6},
    {0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7, 8, 8, 8},
    {0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10, 10},
    {0, 0, 1, 1, 2, 2, 2, 3, 3, 4, 4, 4, 5, 5, 6, 6, 6, 7, 7, 8, 8, 8, 9, 9, 10, 10, 10, 11, 11, 12, 12, 12},
    {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 14},
    {0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15, 16, 17},
    {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 7, 7, 8, 8, 9, 10, 10, 11, 11, 12, 13, 13, 14, 14, 15, 16, 16, 17, 17, 18, 19},
    {0, 1, 1, 2, 3, 3, 4, 5, 5, 6, 7, 7, 8, 9, 9, 10, 11, 11, 12, 13, 13, 14, 15, 15, 16, 17, 17, 18, 19, 19, 20, 21},
    {0, 1, 1, 2, 3, 4, 4, 5, 6, 7, 7, 8, 9, 10, 10, 11, 12, 12, 13, 14, 15, 15, 16, 17, 18, 18, 19, 20, 21, 21, 22, 23},
    {0,  1,  2,  2,  3,  4,  5,  6,  6,  7,  8,  9,  10, 10, 11, 12,
     13, 14, 14, 15, 16, 17, 18, 18, 19, 20, 21, 22, 22, 23, 24, 25},
    {0,  1,  2,  3,  3,  4,  5,  6,  7,  8,  9,  10, 10, 11, 12, 13,
     14, 15, 16, 16, 17, 18, 19, 20, 21, 22, 23, 23, 24, 25, 26, 27},
    {0,  1,  2,  3,  4,  5,  6,  7,  7,  8,  9,  10, 11, 12, 13, 14,
     15, 16, 17, 18, 19, 20, 21, 21, 22, 23, 24, 25, 26, 27, 28, 29},
    {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
     16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31},
};

namespace {

struct BrightnessSets {
    uint16_t direct[16][8][256];
    uint8_t capped[16][64];
};

constexpr BrightnessSets BuildBrightnessSets()
{
    BrightnessSets t{};
    for (uint32_t b = 0; b < 16; b++) {
        const uint8_t *row = BrightnessTable[b];
        for (uint32_t m = 0; m < 8; m++) {
            for (uint32_t p = 0; p < 256; p++) {
                uint32_t r = row[((p & 7) << 2) | ((m & 1) << 1)];
                uint32_t g = row[(((p >> 3) & 7) << 2) | (m & 2)];
                uint32_t bl = row[(((p >> 6) & 3) << 3) | (m & 4)];
                t.direct[b][m][p] = CrvPackColour(r, g, bl);
            }
        }
        for (uint32_t i = 0; i < 64; i++)
            t.capped[b][i] = static_cast<uint8_t>(i < row[31] ? i : row[31]);
    }
    return t;
}

constexpr BrightnessSets kSets = BuildBrightnessSets();

// The screen colours of the brightness levels shown since the palette last
// changed: a gradient or a fade switches between them by a copy.
uint16_t ScreenColourCache[16][256];
uint32_t CachedLevels;

void ConvertScreenColours(uint32_t b)
{
    const uint8_t *row = BrightnessTable[b];
    for (int c = 0; c < 256; c++)
        IPPU.ScreenColours[c] = CrvConvertColour(PPU.CGDATA[c], row);
}

}  // namespace

uint8_t CappedAddTable[64];
const uint16_t (*DirectColourMaps)[256] = kSets.direct[0];
uint16_t BlackColourMap[256];

void CrvRebuildColourTables()
{
    const uint32_t b = PPU.Brightness;
    IPPU.BrightnessRow = BrightnessTable[b];
    std::memcpy(CappedAddTable, kSets.capped[b], sizeof CappedAddTable);
    ConvertScreenColours(b);
    IPPU.ScreenColoursBrightness = static_cast<uint8_t>(b);
    CachedLevels = 0;
}

void CrvBuildDirectColourMaps()
{
    IPPU.BrightnessRow = BrightnessTable[PPU.Brightness];
    DirectColourMaps = kSets.direct[PPU.Brightness];
}

void CrvFollowBrightness()
{
    const uint32_t from = IPPU.ScreenColoursBrightness, to = PPU.Brightness;
    if (!(CachedLevels & (1u << from))) {
        std::memcpy(ScreenColourCache[from], IPPU.ScreenColours, sizeof IPPU.ScreenColours);
        CachedLevels |= 1u << from;
    }
    if (CachedLevels & (1u << to))
        std::memcpy(IPPU.ScreenColours, ScreenColourCache[to], sizeof IPPU.ScreenColours);
    else
        ConvertScreenColours(to);
    std::memcpy(CappedAddTable, kSets.capped[to], sizeof CappedAddTable);
    IPPU.ScreenColoursBrightness = static_cast<uint8_t>(to);
}

void CrvUpdateScreenColour(uint8_t index)
{
    CrvUpdateScreenColours();
    IPPU.ScreenColours[index] = CrvConvertColour(PPU.CGDATA[index], BrightnessTable[PPU.Brightness]);
    CachedLevels = 0;
}
