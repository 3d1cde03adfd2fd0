/*
 * Converts the palette and direct colours through the 16 screen-brightness rows into RGB565. The
 * direct-colour maps and capped sums of every level are built at compile time, so changing level
 * for them is a pointer switch or a 64-byte copy. Palette colours are converted into
 * IPPU.ScreenColours at one level at a time; other levels' conversions are kept in LevelColours,
 * with CachedLevels marking the valid ones, so a fade or gradient swaps palettes by copy.
 * Functions that reconvert from CGDATA clear CachedLevels, since every cached level would then
 * hold old colours.
 */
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

constexpr BrightnessSets BuildBrightnessSets()
{
    BrightnessSets t{};
    for (uint32_t b = 0; b < 16; b++) {
        const uint8_t *row = BrightnessTable[b];
        for (uint32_t m = 0; m < 8; m++) {
            for (uint32_t p = 0; p < 256; p++) {
                // Each channel's top bits of p become the high bits of a 5-bit row index and bit m
                // supplies a lower bit: for p = 0xFF and m = 7, red and green read row[30], blue
                // row[28]; the lowest index bit is always 0.
                uint32_t r = row[((p & 7) << 2) | ((m & 1) << 1)];
                uint32_t g = row[(((p >> 3) & 7) << 2) | (m & 2)];
                uint32_t bl = row[(((p >> 6) & 3) << 3) | (m & 4)];
                t.direct[b][m][p] = CrvPackColour(r, g, bl);
            }
        }
        // Two 5-bit channels sum to at most 62, so 64 entries cover every sum; each is clamped to
        // row[31], the brightest value at level b.
        for (uint32_t i = 0; i < 64; i++)
            t.capped[b][i] = static_cast<uint8_t>(i < row[31] ? i : row[31]);
    }
    return t;
}

// Bit b set where LevelColours[b] holds the palette at level b: a gradient or
// a fade switches between them by a copy.
uint32_t CachedLevels;

void ConvertScreenColours(uint16_t *colours, uint32_t b)
{
    const uint8_t *row = BrightnessTable[b];
    for (int c = 0; c < 256; c++)
        colours[c] = CrvConvertColour(PPU.CGDATA[c], row);
}

}  // namespace

constinit const BrightnessSets BrightnessLevelSets = BuildBrightnessSets();
uint16_t LevelColours[16][256];

uint8_t CappedAddTable[64];
// Points at level 0 until CrvBuildDirectColourMaps or CrvUseBrightness repoints it.
const uint16_t (*DirectColourMaps)[256] = BrightnessLevelSets.direct[0];
uint16_t BlackColourMap[256];

void CrvRebuildColourTables()
{
    const uint32_t b = PPU.Brightness;
    IPPU.BrightnessRow = BrightnessTable[b];
    std::memcpy(CappedAddTable, BrightnessLevelSets.capped[b], sizeof CappedAddTable);
    ConvertScreenColours(IPPU.ScreenColours, b);
    IPPU.ScreenColoursBrightness = static_cast<uint8_t>(b);
    // ScreenColours now come from the current palette, so every cached level is treated as stale.
    CachedLevels = 0;
}

void CrvBuildDirectColourMaps()
{
    IPPU.BrightnessRow = BrightnessTable[PPU.Brightness];
    DirectColourMaps = BrightnessLevelSets.direct[PPU.Brightness];
}

namespace {

// The current screen colours join the cache.
void KeepScreenColours()
{
    // Saves the current screen colours under their own level before a switch overwrites them,
    // unless that level is already cached.
    const uint32_t from = IPPU.ScreenColoursBrightness;
    if (!(CachedLevels & (1u << from))) {
        std::memcpy(LevelColours[from], IPPU.ScreenColours, sizeof IPPU.ScreenColours);
        CachedLevels |= 1u << from;
    }
}

}  // namespace

void CrvFollowBrightness(uint32_t to)
{
    KeepScreenColours();
    // A cached level is copied; otherwise it is converted from CGDATA. The new level joins the
    // cache only on a later KeepScreenColours.
    if (CachedLevels & (1u << to))
        std::memcpy(IPPU.ScreenColours, LevelColours[to], sizeof IPPU.ScreenColours);
    else
        ConvertScreenColours(IPPU.ScreenColours, to);
    std::memcpy(CappedAddTable, BrightnessLevelSets.capped[to], sizeof CappedAddTable);
    IPPU.ScreenColoursBrightness = static_cast<uint8_t>(to);
}

void CrvUseBrightness(uint32_t level)
{
    // Screen colours are reconverted only when the level changes, but the brightness row and
    // direct maps are repointed on every call.
    if (IPPU.ScreenColoursBrightness != level)
        CrvFollowBrightness(level);
    IPPU.BrightnessRow = BrightnessTable[level];
    DirectColourMaps = BrightnessLevelSets.direct[level];
}

void CrvPrepareLevelColours(uint32_t levels)
{
    KeepScreenColours();
    // Clears the lowest set bit each step: levels 0b1010 with neither cached converts level 1,
    // then level 3.
    for (uint32_t missing = levels & ~CachedLevels; missing; missing &= missing - 1)
        ConvertScreenColours(LevelColours[__builtin_ctz(missing)], static_cast<uint32_t>(__builtin_ctz(missing)));
    CachedLevels |= levels;
}

void CrvUpdateScreenColour(uint8_t index)
{
    // Brings ScreenColours to PPU.Brightness first, so the one converted entry matches the rest.
    CrvUpdateScreenColours();
    IPPU.ScreenColours[index] = CrvConvertColour(PPU.CGDATA[index], BrightnessTable[PPU.Brightness]);
    CachedLevels = 0;
}
