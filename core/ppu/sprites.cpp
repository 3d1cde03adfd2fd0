// Sprites: the 128 sprite records become one list per screen line in drawing
// order, with the console's per-line limits (32 sprites, a budget of 8-pixel
// sprite tiles) and the range-over and time-over flags the game reads back
// through $213E; the sprite pass walks the lists of the pending lines and
// draws each sprite's 8-pixel columns through the sprite clip spans.
#include <algorithm>
#include <cstring>

#include "bridge/core_settings.h"
#include "memory/memmap.h"
#include "ppu/compose_internal.h"
#include "ppu/composition.h"
#include "ppu/graphics_state.h"
#include "ppu/ppu_state.h"
#include "ppu/tile_cache.h"
#include "render/drawers.h"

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
template <typename Place>
void ForEachSpriteLine(int i, int height, const SpriteRows &rows, Place place)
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

int CrvSpriteEntriesPerLine() { return CoreSettings.MaxSpriteTilesPerLine == kSpriteTilesUnlimited ? 128 : 32; }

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

namespace {

// Draws one 8-pixel sprite column [x, x + 8) through the sprite clip spans.
// The span position, its boundary and its draw mode carry over from one
// column of a sprite to the next.
class SpriteClipWalker {
public:
    SpriteClipWalker(const ClipSpans &clips, bool math_palette) : clips_(clips), mathPalette_(math_palette) {}

    void DrawColumn(uint32_t word, uint32_t offset, int32_t x, uint32_t row_offset)
    {
        int32_t p = x;
        for (;;) {
            if (p >= boundary_)
                Locate(p);
            if (p == x && x + 8 < boundary_) {
                if (mode_)
                    tile_(word, offset, row_offset, 1);
                return;
            }
            int32_t e = std::min(boundary_, x + 8);
            if (mode_)
                clipped_(word, offset, static_cast<uint32_t>(p - x), static_cast<uint32_t>(e - p), row_offset, 1);
            p = e;
            if (boundary_ >= x + 8)
                return;
        }
    }

private:
    // Finds the span at or after p: inside one, the boundary is its end; in
    // a gap, the next span's start, where nothing is drawn until then.
    void Locate(int32_t p)
    {
        int j = span_;
        while (j < clips_.SpanCount && p >= clips_.Left[j])
            j++;
        span_ = j;
        if (span_ > 0 && p < clips_.Right[span_ - 1]) {
            boundary_ = clips_.Right[span_ - 1];
            mode_ = clips_.DrawMode[span_ - 1];
            bool math = CrvBeginClipSpan(mode_) && mathPalette_;
            tile_ = math ? GFX.MathTileDrawer : GFX.PlainTileDrawer;
            clipped_ = math ? GFX.MathClippedTileDrawer : GFX.PlainClippedTileDrawer;
        } else {
            boundary_ = span_ < clips_.SpanCount ? clips_.Left[span_] : 1000;
            mode_ = 0;
        }
    }

    const ClipSpans &clips_;
    bool mathPalette_;
    int span_ = 0;
    int32_t boundary_ = -1000;
    uint8_t mode_ = 0;
    CrvTileDrawer tile_ = nullptr;
    CrvClippedTileDrawer clipped_ = nullptr;
};

void DrawSprite(int i, uint8_t row, int32_t budget, uint32_t y, uint8_t depth_base)
{
    const SpriteState &o = PPU.OBJ[i];
    const uint32_t width = GFX.SpriteWidths[i];
    uint32_t base = (o.Name & 0x100) | (((o.Name & 0xF0) + row * 2u) & 0xF0) | (static_cast<uint32_t>(o.Palette) << 10);
    int32_t column = o.Name;
    int32_t step = 1;
    if (o.HFlip) {
        base |= 0x4000;
        column = o.Name + static_cast<int32_t>(width / 8) + 15;
        step = -1;
    }
    GFX.DepthWrite = static_cast<uint8_t>(depth_base + 4 + 4 * o.Priority);

    const int32_t hpos = o.HPos == -256 ? 256 : o.HPos;
    int32_t x = hpos;
    if (x > 256)
        return;
    const uint32_t row_offset = (row & 7u) * 8;
    const uint32_t column_pixels = IPPU.DoubleWidth ? 16 : 8;
    uint32_t offset = static_cast<uint32_t>(x * (IPPU.DoubleWidth ? 2 : 1)) + y * GFX.LineStride;
    int32_t countdown = budget;
    SpriteClipWalker clip(GFX.ActiveClips[4], (o.Palette & 4) != 0);

    for (; x < hpos + static_cast<int32_t>(width); x += 8, offset += column_pixels, column += step) {
        if (x < -7)
            continue;
        bool shown = countdown-- > 0 && x != 256;
        if (shown)
            clip.DrawColumn(base | (static_cast<uint32_t>(column) & 15), offset, x, row_offset);
        if (x >= 249)
            break;
    }
}

}  // namespace

void CrvDrawSpriteColumns(uint8_t depth_base)
{
    if (GFX.FirstLine > GFX.LastLine)
        return;
    const int max_entries = CrvSpriteEntriesPerLine();
    for (uint32_t y = GFX.FirstLine; y <= GFX.LastLine; y++) {
        const SpriteLine &line = GFX.SpriteLines[y];
        int32_t budget = line.TileBudget;
        for (int k = 0; k < max_entries && line.Entries[k].Sprite < 128; k++) {
            int i = line.Entries[k].Sprite;
            // Time over drops the sprites at the front of the list.
            budget += GFX.SpriteVisibleTiles[i];
            if (budget <= 0)
                continue;
            DrawSprite(i, line.Entries[k].Row, budget, y, depth_base);
        }
    }
}

void CrvDrawSprites(uint8_t sub, uint8_t depth_base)
{
    TileFetch.TileBase = PPU.OBJNameBase;
    TileFetch.UpperNameOffset = PPU.OBJNameSelect;
    TileFetch.LayerMath = sub ? 0 : (Memory.RegisterFile[0x2131] >> 4) & 1;
    TileFetch.PaletteBase = 128;
    CrvSelectTileConverter(4, false, sub, false);
    CrvSelectDrawers(PPU.BGMode, sub, 1);
    // Only where nothing was drawn yet: the first sprite drawn at a pixel wins.
    GFX.DepthTest = 2;
    CrvDrawSpriteColumns(depth_base);
}
