// Per-line sprite lists: the 128 sprite records become one list per screen
// line in drawing order, with the console's per-line limits (32 sprites, a
// budget of 8-pixel sprite tiles) and the range-over and time-over flags the
// game reads back through $213E.
#include <cstring>

#include "bridge/core_settings.h"
#include "memory/memmap.h"
#include "ppu/compose_internal.h"
#include "ppu/composition.h"
#include "ppu/graphics_state.h"
#include "ppu/ppu_state.h"

namespace {

constexpr int kLines = 239;

struct SpriteSize {
    uint8_t SmallW, SmallH, LargeW, LargeH;
};

constexpr SpriteSize kSpriteSizes[9] = {
    {8, 8, 16, 16},   {8, 8, 32, 32},   {8, 8, 64, 64},   {16, 16, 32, 32}, {16, 16, 64, 64},
    {32, 32, 64, 64}, {16, 32, 32, 64}, {16, 32, 32, 32}, {32, 32, 64, 64},
};

struct SpriteRows {
    int First;  // field row the rows start at
    int Step;   // 2 with sprite interlace
};

SpriteRows CurrentSpriteRows()
{
    bool interlace = IPPU.InterlaceSprites != 0;
    return {(interlace && (Memory.RegisterFile[0x213F] & 0x80)) ? 1 : 0, interlace ? 2 : 1};
}

// Width and height of sprite i; sets its width. Returns false when the sprite
// lies on no line (out of the horizontal range, or too short for the field).
// `x` is its position with -256 already mapped by the caller's path.
bool MeasureSprite(int i, int x, int fits_limit, int edge, const SpriteRows &rows, int &height)
{
    const SpriteSize &sz = kSpriteSizes[PPU.OBJSizeSelect > 7 ? 8 : PPU.OBJSizeSelect];
    const SpriteState &o = PPU.OBJ[i];
    int w = o.Size ? sz.LargeW : sz.SmallW;
    height = o.Size ? sz.LargeH : sz.SmallH;
    GFX.SpriteWidths[i] = static_cast<uint8_t>(w);
    GFX.SpriteVisibleTiles[i] = 0;
    if (x > 256 || x <= -w || height <= rows.First)
        return false;
    int tiles;
    if (x < 0)
        tiles = (x + w + 7) >> 3;
    else if (x + w < fits_limit)
        tiles = w >> 3;
    else
        tiles = (edge - x) >> 3;
    GFX.SpriteVisibleTiles[i] = static_cast<uint8_t>(tiles);
    return true;
}

// Calls place(line, stored row) for every line of sprite i on the screen.
template <typename Place> void ForEachSpriteLine(int i, int height, const SpriteRows &rows, Place place)
{
    const SpriteState &o = PPU.OBJ[i];
    uint32_t y = o.VPos & 0xFF;
    for (int r = rows.First; r < height; r += rows.Step) {
        if (y < kLines) {
            // The flip uses the width: a 16 x 32 sprite flips each 16 x 16 half.
            int stored = o.VFlip ? (r ^ (GFX.SpriteWidths[i] - 1)) : r;
            place(y, static_cast<uint8_t>(stored));
        }
        y = (y + 1) & 0xFF;
    }
}

// Appends sprite i to a line that has room, charging its tiles.
void AppendEntry(SpriteLine &line, int &count, int i, uint8_t row)
{
    line.TileBudget = static_cast<int16_t>(line.TileBudget - GFX.SpriteVisibleTiles[i]);
    if (line.TileBudget < 0)
        line.OverFlags |= 0x80;
    line.Entries[count].Sprite = static_cast<uint8_t>(i);
    line.Entries[count].Row = row;
    count++;
}

void BuildInListOrder(int limit, int max_entries, const SpriteRows &rows)
{
    int counts[kLines] = {};
    for (SpriteLine &line : GFX.SpriteLines) {
        line.OverFlags = 0;
        line.TileBudget = static_cast<int16_t>(limit);
        for (int k = 0; k < max_entries; k++)
            line.Entries[k].Sprite = 0xFF;
    }
    for (int n = 0; n < 128; n++) {
        int i = (PPU.FirstSprite + n) & 0x7F;
        int x = PPU.OBJ[i].HPos == -256 ? 0 : PPU.OBJ[i].HPos;
        int height;
        if (!MeasureSprite(i, x, 256, 263, rows, height))
            continue;
        ForEachSpriteLine(i, height, rows, [&](uint32_t y, uint8_t row) {
            SpriteLine &line = GFX.SpriteLines[y];
            if (counts[y] >= max_entries)
                line.OverFlags |= 0x40;
            else
                AppendEntry(line, counts[y], i, row);
        });
    }
    for (int y = 1; y < kLines; y++)
        GFX.SpriteLines[y].OverFlags |= GFX.SpriteLines[y - 1].OverFlags;
}

// With priority rotation each line starts its list at a sprite that moves
// with the line.
void BuildRotated(int limit, int max_entries, const SpriteRows &rows)
{
    static uint8_t marks[kLines][128];  // stored row, 0xFF: not on the line
    std::memset(marks, 0xFF, sizeof marks);
    for (int i = 0; i < 128; i++) {
        int x = PPU.OBJ[i].HPos == -256 ? 256 : PPU.OBJ[i].HPos;
        int height;
        if (!MeasureSprite(i, x, 257, 264, rows, height))
            continue;
        ForEachSpriteLine(i, height, rows, [&](uint32_t y, uint8_t row) { marks[y][i] = row; });
    }
    for (int y = 0; y < kLines; y++) {
        SpriteLine &line = GFX.SpriteLines[y];
        line.OverFlags = y > 0 ? GFX.SpriteLines[y - 1].OverFlags : 0;
        line.TileBudget = static_cast<int16_t>(limit);
        int count = 0;
        for (int n = 0; n < 128; n++) {
            int i = (PPU.FirstSprite + y + n) & 0x7F;
            if (marks[y][i] == 0xFF)
                continue;
            if (count >= max_entries) {
                line.OverFlags |= 0x40;
                break;
            }
            AppendEntry(line, count, i, marks[y][i]);
        }
        if (count < max_entries)
            line.Entries[count].Sprite = 0xFF;
    }
}

}  // namespace

int CrvSpriteEntriesPerLine()
{
    return CoreSettings.MaxSpriteTilesPerLine == 128 ? 128 : 32;
}

void CrvBuildSpriteLines()
{
    const SpriteRows rows = CurrentSpriteRows();
    const int limit = static_cast<int>(CoreSettings.MaxSpriteTilesPerLine);
    const int max_entries = CrvSpriteEntriesPerLine();
    if (PPU.OAMPriorityRotation && (PPU.OAMFlip & PPU.OAMAddr & 1))
        BuildRotated(limit, max_entries, rows);
    else
        BuildInListOrder(limit, max_entries, rows);
    IPPU.SpritesChanged = 0;
}
