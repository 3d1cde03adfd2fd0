// Background layers of BG modes 0-6: walks a layer's clip spans and tile
// map, works out per tile (or mosaic block) which map entry, tile row and
// pixels are needed, and hands them to the tile drawers of the pass. The
// drawers do all pixel, palette, depth and colour-math work.
#include <algorithm>

#include "memory/memmap.h"
#include "ppu/compose_internal.h"
#include "ppu/graphics_state.h"
#include "ppu/ppu_state.h"
#include "ppu/tile_cache.h"

namespace {

uint32_t WrapVRAM(uint32_t a) { return a >= 0x10000 ? a - 0x10000 : a; }

uint16_t MapWord(uint32_t address)
{
    address &= 0xFFFE;
    return static_cast<uint16_t>(Memory.VideoRAM[address] | (Memory.VideoRAM[address + 1] << 8));
}

// The four 32 x 32 maps of a layer as VRAM byte addresses.
struct LayerMaps {
    uint32_t SC[4];
};

LayerMaps MapsOf(const BGLayerState &bg)
{
    LayerMaps m;
    m.SC[0] = bg.SCBase * 2u;
    m.SC[1] = WrapVRAM((bg.SCSize & 1) ? m.SC[0] + 2048 : m.SC[0]);
    m.SC[2] = WrapVRAM((bg.SCSize & 2) ? m.SC[1] + 2048 : m.SC[0]);
    m.SC[3] = WrapVRAM((bg.SCSize & 1) ? m.SC[2] + 2048 : m.SC[2]);
    return m;
}

// Frame and layout facts every variant needs.
struct LayerFrame {
    uint32_t DW;     // a screen column is two target pixels wide
    uint32_t HI;     // hires interlace: two source rows per screen line
    uint32_t Field;  // the interlace field, bit 7 of $213F
};

LayerFrame CurrentFrame()
{
    uint32_t dw = IPPU.DoubleWidth ? 1 : 0;
    return {dw, (IPPU.Interlace && dw) ? 1u : 0u, (Memory.RegisterFile[0x213F] & 0x80) ? 1u : 0u};
}

// Walks one map row pair of a layer entry by entry, 8 pixels at a time.
class MapCursor {
public:
    MapCursor(const LayerMaps &maps, uint32_t tile_width, uint32_t row_shift)
        : maps_(maps), wide_(tile_width == 16), rowShift_(row_shift)
    {
    }

    // Row of virtual line v (the line plus the vertical value).
    void SelectRow(uint32_t v)
    {
        uint32_t row = v >> rowShift_;
        uint32_t half = (row & 0x20) ? 2 : 0;
        left_ = maps_.SC[half] + (row & 31) * 64;
        right_ = maps_.SC[half + 1] + (row & 31) * 64;
    }

    // First entry at screen column x with horizontal value h.
    void Start(uint32_t h, uint32_t x)
    {
        uint32_t pos = (h + x) & (wide_ ? 1023 : 511);
        column_ = pos >> 3;
        if (!wide_)
            entry_ = pos < 256 ? left_ + column_ * 2 : right_ + (column_ & 31) * 2;
        else
            entry_ = pos < 512 ? left_ + (pos >> 4) * 2 : right_ + (((h + x) >> 4) & 31) * 2;
    }

    // On by 8 pixels.
    void Next()
    {
        if (!wide_) {
            if (column_ == 31)
                entry_ = right_;
            else if (column_ == 63)
                entry_ = left_;
            else
                entry_ += 2;
        } else {
            if (column_ == 63)
                entry_ = right_;
            else if (column_ == 127)
                entry_ = left_;
            else
                entry_ += 2 * (column_ & 1);
        }
        column_++;
    }

    uint32_t Column() const { return column_; }
    uint16_t Word() const { return MapWord(entry_); }

private:
    LayerMaps maps_;
    bool wide_;
    uint32_t rowShift_;
    uint32_t left_ = 0, right_ = 0;
    uint32_t entry_ = 0;
    uint32_t column_ = 0;
};

// The map word as the drawers want it (16-pixel tiles pick their quarter),
// with the depths set from its priority bit.
[[gnu::always_inline]] inline uint32_t AdjustTileWord(uint32_t word, uint32_t v, uint32_t column, uint8_t zh,
                                                      uint8_t zl)
{
    GFX.DepthTest = GFX.DepthWrite = (word & 0x2000) ? zh : zl;
    const TileFetchState &f = TileFetch;
    if (f.TileHeight == 16) {
        uint32_t lower = (v & 8) ? 16 : 0;
        uint32_t step = (word & 0x8000) ? 16 - lower : lower;
        word = (word & 0xFC00) | (((word & 0x3FF) + step) & 0x3FF);
    }
    if (f.TileWidth == 16) {
        uint32_t step = (column & 1) ^ ((word >> 14) & 1);
        word = (word & 0xFC00) | (((word & 0x3FF) + step) & 0x3FF);
    }
    return word;
}

uint32_t RowShift(uint32_t tile_height) { return tile_height == 16 ? 4 : 3; }

// The drawers of one span: the math members where the layer takes part in
// colour math and the span allows it.
struct SpanDrawers {
    CrvTileDrawer Tile;
    CrvClippedTileDrawer Clipped;
    CrvMosaicPixelDrawer Mosaic;
};

SpanDrawers BeginSpan(uint8_t mode)
{
    if (CrvBeginClipSpan(mode))
        return {GFX.MathTileDrawer, GFX.MathClippedTileDrawer, GFX.MathMosaicPixelDrawer};
    return {GFX.PlainTileDrawer, GFX.PlainClippedTileDrawer, GFX.PlainMosaicPixelDrawer};
}

// Selects the map row of virtual line v (line plus vertical value) and the
// interlace field's row; returns the tile row (pair of rows with HI).
uint32_t SelectTileRow(MapCursor &cursor, uint32_t v, const LayerFrame &fr)
{
    TileFetch.FieldRowOffset = static_cast<uint8_t>((v & 1) * 8);
    cursor.SelectRow(v);
    return (v & 7) >> fr.HI;
}

// Offset-per-tile: BG3's map rows that hold the offsets of line Y.
struct OffsetRows {
    uint32_t S1, S2;  // left and right horizontal-offset rows
    uint32_t SV;      // row of the vertical offsets (left map)
};

// What every variant sets up once per call.
struct LayerContext {
    LayerMaps Maps;
    LayerFrame Frame;
    const ClipSpans &Clips;

    explicit LayerContext(uint32_t layer)
        : Maps(MapsOf(PPU.BG[layer])), Frame(CurrentFrame()), Clips(GFX.ActiveClips[layer])
    {
        TileFetch.TileBase = PPU.BG[layer].NameBase * 2u;
    }
    MapCursor Cursor() const { return MapCursor(Maps, TileFetch.TileWidth, RowShift(TileFetch.TileHeight)); }
};

// BG3's map as the source of per-column scroll values for BG1 or BG2.
struct OffsetSource {
    LayerMaps BG3;
    uint32_t Layer;
    uint32_t Enable;  // the entry bit that applies it to the layer
    bool Wide;        // BG3's tiles are 16 pixels wide
    uint32_t VD;

    OffsetSource(uint32_t layer, uint32_t vd)
        : BG3(MapsOf(PPU.BG[2])),
          Layer(layer),
          Enable(layer == 0 ? 0x2000 : 0x4000),
          Wide(TileFetch.OffsetTileWidth == 16),
          VD(vd)
    {
    }

    // The layer's own scroll on line y and BG3's offset rows there.
    struct Line {
        uint32_t LH, LV, HO;
        OffsetRows Rows;
    };

    Line At(uint32_t y) const
    {
        Line l;
        l.LH = LineScroll[y].BG[Layer].HOffset;
        l.LV = LineScroll[y].BG[Layer].VOffset;
        l.HO = LineScroll[y].BG[2].HOffset;
        const uint32_t vo = static_cast<uint16_t>(LineScroll[y].BG[2].VOffset - 1);
        const uint32_t shift = RowShift(TileFetch.OffsetTileHeight);
        const uint32_t hrow = vo >> shift, vrow = (vo + VD) >> shift;
        const uint32_t half = (hrow & 0x20) ? 2 : 0;
        l.Rows.S1 = BG3.SC[half] + (hrow & 31) * 64;
        l.Rows.S2 = BG3.SC[half + 1] + (hrow & 31) * 64;
        l.Rows.SV = BG3.SC[(vrow & 0x20) ? 2 : 0] + (vrow & 31) * 64;
        return l;
    }

    // The first tile column of a line never takes offsets.
    static bool LeftEdge(const Line &l, uint32_t x) { return x < 8 - (l.LH & 7); }

    // The scroll of a tile column whose horizontal entry lies at `entry`:
    // the line's own, or the offsets where they are enabled for the layer.
    void Scroll(const Line &l, uint32_t entry, uint32_t &v, uint32_t &h) const
    {
        uint32_t hc = MapWord(entry);
        uint32_t vc;
        if (VD > 0) {
            // The vertical entry lies the same distance into its row; the
            // address wraps with video memory.
            vc = MapWord((entry + l.Rows.SV - l.Rows.S1) & 0xFFFF);
        } else if (hc & 0x8000) {
            vc = hc;
            hc = 0;
        } else {
            vc = 0;
        }
        v = (vc & Enable) ? vc + 1 : l.LV;
        h = (hc & Enable) ? ((hc & ~7u) | (l.LH & 7)) : l.LH;
    }
};

}  // namespace

void CrvDrawBG(uint32_t layer, uint8_t zh, uint8_t zl)
{
    const LayerContext ctx(layer);
    const LayerFrame &fr = ctx.Frame;
    const ClipSpans &clips = ctx.Clips;
    MapCursor cursor = ctx.Cursor();

    for (int s = 0; s < clips.SpanCount; s++) {
        const SpanDrawers d = BeginSpan(clips.DrawMode[s]);
        const uint32_t left = clips.Left[s], right = clips.Right[s];
        for (uint32_t y = GFX.FirstLine; y <= GFX.LastLine;) {
            const uint32_t y2 = fr.HI ? 2 * y + fr.Field : y;
            const uint32_t sv = LineScroll[y].BG[layer].VOffset, h = LineScroll[y].BG[layer].HOffset;
            const uint32_t v = sv + fr.HI;
            const uint32_t align = ((y2 + v) & 7) >> fr.HI;
            uint32_t lines = 1;
            const uint32_t most = GFX.LinesPerTile - align;
            while (lines < most && y + lines <= GFX.LastLine && LineScroll[y + lines].BG[layer].VOffset == sv &&
                   LineScroll[y + lines].BG[layer].HOffset == h)
                lines++;

            SelectTileRow(cursor, y2 + v, fr);
            cursor.Start(h, left);
            const uint32_t row_offset = align * 8;
            const uint32_t line_start = y * GFX.LineStride;
            uint32_t x = left;
            uint32_t width = right > left ? right - left : 0;
            uint32_t p = (h + left) & 7;
            if (p != 0 && width > 0) {
                uint32_t w = std::min(8 - p, width);
                uint32_t word = AdjustTileWord(cursor.Word(), y2 + v, cursor.Column(), zh, zl);
                d.Clipped(word, line_start + ((x - p) << fr.DW), p, w, row_offset, lines);
                width -= w;
                x += w;
                cursor.Next();
            }
            while (width >= 8) {
                uint32_t word = AdjustTileWord(cursor.Word(), y2 + v, cursor.Column(), zh, zl);
                d.Tile(word, line_start + (x << fr.DW), row_offset, lines);
                width -= 8;
                x += 8;
                cursor.Next();
            }
            if (width > 0) {
                uint32_t word = AdjustTileWord(cursor.Word(), y2 + v, cursor.Column(), zh, zl);
                d.Clipped(word, line_start + (x << fr.DW), 0, width, row_offset, lines);
            }
            y += lines;
        }
    }
}

namespace {

// The vertical mosaic blocks of a pass, aligned by CrvMosaicRows; the first
// block's source row wraps like a scroll when it began above line 0.
struct MosaicBlocks {
    uint32_t Size;
    MosaicRows Rows;

    MosaicBlocks() : Size(PPU.Mosaic ? PPU.Mosaic : 1), Rows(CrvMosaicRows(GFX.FirstLine, PPU.MosaicStart, Size)) {}

    // Calls block(top line, first drawn line, lines) for every block.
    template <typename Block>
    void ForEach(Block block) const
    {
        const int32_t last = static_cast<int32_t>(GFX.LastLine);
        uint32_t mo = Rows.Offset;
        for (int32_t yb = Rows.FirstBlock; yb <= last; yb += static_cast<int32_t>(Size), mo = 0) {
            uint32_t y = static_cast<uint32_t>(yb) + mo;
            uint32_t lines = yb + static_cast<int32_t>(Size) <= last ? Size - mo : GFX.LastLine - y + 1;
            block(static_cast<uint32_t>(yb), y, lines);
        }
    }
};

}  // namespace

void CrvDrawBGMosaic(uint32_t layer, uint8_t zh, uint8_t zl)
{
    const LayerContext ctx(layer);
    const LayerFrame &fr = ctx.Frame;
    const ClipSpans &clips = ctx.Clips;
    MapCursor cursor = ctx.Cursor();
    const MosaicBlocks blocks;
    const uint32_t size = blocks.Size;

    for (int s = 0; s < clips.SpanCount; s++) {
        const SpanDrawers d = BeginSpan(clips.DrawMode[s]);
        const uint32_t left = clips.Left[s], right = clips.Right[s];
        if (left >= right)
            continue;
        blocks.ForEach([&](uint32_t yb, uint32_t y, uint32_t lines) {
            const uint32_t v = LineScroll[y].BG[layer].VOffset + fr.HI;
            const uint32_t h = LineScroll[y].BG[layer].HOffset;
            const uint32_t y2 = fr.HI ? yb * 2 : yb;
            const uint32_t align = SelectTileRow(cursor, y2 + v, fr);
            uint32_t x = left;
            const uint32_t hpos0 = h + x - (x % size);
            cursor.Start(hpos0, 0);
            uint32_t p = hpos0 & 7;
            while (x < right) {
                uint32_t w = std::min(size - (x % size), right - x);
                uint32_t word = AdjustTileWord(cursor.Word(), y2 + v, cursor.Column(), zh, zl);
                d.Mosaic(word, y * GFX.LineStride + (x << fr.DW), align * 8, p, w, lines);
                p += size;
                while (p >= 8) {
                    p -= 8;
                    cursor.Next();
                }
                x += w;
            }
        });
    }
}

void CrvDrawBGOffset(uint32_t layer, uint8_t zh, uint8_t zl, uint32_t vd)
{
    const LayerContext ctx(layer);
    const LayerFrame &fr = ctx.Frame;
    const ClipSpans &clips = ctx.Clips;
    MapCursor cursor = ctx.Cursor();
    const OffsetSource src(layer, vd);
    const uint32_t column_mask = src.Wide ? 1016 : 504;

    for (int s = 0; s < clips.SpanCount; s++) {
        const SpanDrawers d = BeginSpan(clips.DrawMode[s]);
        const uint32_t left = clips.Left[s], right = clips.Right[s];
        for (uint32_t y = GFX.FirstLine; y <= GFX.LastLine; y++) {
            const uint32_t y2 = fr.HI ? 2 * y + fr.Field : y;
            const OffsetSource::Line l = src.At(y);
            for (uint32_t x = left; x < right;) {
                uint32_t v = l.LV, h = l.LH;
                if (!OffsetSource::LeftEdge(l, x)) {
                    uint32_t t = ((l.HO + x - 1) & column_mask) >> 3;
                    uint32_t entry;
                    if (!src.Wide)
                        entry = t <= 31 ? l.Rows.S1 + t * 2 : l.Rows.S2 + (t & 31) * 2;
                    else
                        entry = t <= 63 ? l.Rows.S1 + (t >> 1) * 2 : l.Rows.S2 + (((l.HO + x - 1) >> 4) & 31) * 2;
                    src.Scroll(l, entry, v, h);
                }
                v += fr.HI;
                const uint32_t align = SelectTileRow(cursor, y2 + v, fr);
                cursor.Start(h, x);
                const uint32_t p = (h + x) & 7;
                const uint32_t w = std::min(8 - p, right - x);
                uint32_t word = AdjustTileWord(cursor.Word(), y2 + v, cursor.Column(), zh, zl);
                d.Clipped(word, y * GFX.LineStride + ((x - p) << fr.DW), p, w, align * 8, 1);
                x += w;
            }
        }
    }
}

void CrvDrawBGOffsetMosaic(uint32_t layer, uint8_t zh, uint8_t zl, uint32_t vd)
{
    const LayerContext ctx(layer);
    const LayerFrame &fr = ctx.Frame;
    const ClipSpans &clips = ctx.Clips;
    MapCursor cursor = ctx.Cursor();
    const OffsetSource src(layer, vd);
    const MosaicBlocks blocks;
    const uint32_t size = blocks.Size;

    for (int s = 0; s < clips.SpanCount; s++) {
        const SpanDrawers d = BeginSpan(clips.DrawMode[s]);
        const uint32_t left = clips.Left[s], right = clips.Right[s];
        if (left >= right)
            continue;
        blocks.ForEach([&](uint32_t yb, uint32_t y, uint32_t lines) {
            const uint32_t y2 = fr.HI ? yb * 2 : yb;
            const OffsetSource::Line l = src.At(y);
            for (uint32_t x = left; x < right;) {
                uint32_t v = l.LV, h = l.LH;
                if (!OffsetSource::LeftEdge(l, x)) {
                    // BG3's column, taken without masking.
                    uint32_t bx = (l.HO & ~7u) + (l.LH & 7) - 8 + x;
                    uint32_t entry;
                    if (!src.Wide)
                        entry = bx < 256 ? l.Rows.S1 + (bx >> 3) * 2 : l.Rows.S2 + ((bx >> 3) & 31) * 2;
                    else
                        entry = bx < 512 ? l.Rows.S1 + (bx >> 4) * 2 : l.Rows.S2 + ((bx >> 4) & 31) * 2;
                    src.Scroll(l, entry, v, h);
                }
                v += fr.HI;
                const uint32_t align = SelectTileRow(cursor, y2 + v, fr);
                const uint32_t hpos = h + x - (x % size);
                cursor.Start(hpos, 0);
                const uint32_t w = std::min(size - (x % size), right - x);
                uint32_t word = AdjustTileWord(cursor.Word(), y2 + v, cursor.Column(), zh, zl);
                d.Mosaic(word, y * GFX.LineStride + (x << fr.DW), align * 8, hpos & 7, w, lines);
                x += w;
            }
        });
    }
}
