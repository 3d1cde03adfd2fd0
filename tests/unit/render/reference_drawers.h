// A plain reference of the tile drawers, written from their description:
// tile pixels read straight from the bit planes, every pixel placed by its
// layout's rule, colours from the operation table. The drawer tests compare
// the real members against it on random buffers.
#pragma once
#include "render_fixture.h"

namespace corvid::test {

// Selects both which member table CallMember indexes and which path Run takes. KindTile draws all
// eight columns, KindClipped draws columns startPixel up to startPixel + width (capped at 8), and
// KindMosaic repeats one sampled pixel over a block.
enum DrawerKind { KindTile, KindClipped, KindMosaic };

struct DrawCall {
    DrawerKind kind;
    // tileWord keeps the name in bits 0-9, the palette chunk of sixteen colours in bits 10-12, the
    // horizontal flip in bit 14 and the vertical flip in bit 15. offset is the target index of the
    // first column on the first line. rowOffset is eight times the first tile row, since Run
    // divides it by 8.
    uint32_t tileWord, offset, startPixel, width, rowOffset, lineCount;
};

// MatchReference fills this aggregate by field order from layout through subDepth, so inserting or
// reordering fields there shifts every later value; rowPos keeps its default.
class ReferenceDrawer {
public:
    PixelLayout layout;
    int op;
    bool K;
    uint32_t F;
    // A pixel is drawn only where the depth byte is below test; write is then stored in each depth
    // byte that the pixel covers.
    uint8_t test, write;
    uint32_t stride;
    // Only 0 or 8 in the tests; divided by 8 in Run, it picks the even or odd tile row of each
    // interlaced line.
    uint32_t fieldRowOffset;
    uint32_t tileBase;  // 4-bit tiles
    // Buffers indexed like GFX.Target (index 0 is one row into the storage).
    uint16_t *screen;
    uint8_t *depth;
    const uint16_t *sub;
    const uint8_t *subDepth;

    static bool Interlaced(PixelLayout l) { return l == LayoutDoubleWidthInterlace || l == LayoutHiresInterlace; }
    static bool Hires(PixelLayout l) { return l == LayoutHires || l == LayoutHiresInterlace; }

    // The name is multiplied by 32 bytes per 4-bit tile, added to the base and wrapped to 64 KiB.
    // For example, base 0xE000 with name 1023 gives 0x15FE0, which wraps to 0x5FE0.
    uint32_t TileAddress(uint32_t tileWord) const { return ((tileWord & 0x3FF) * 32 + tileBase) & 0xFFFF; }

    void Run(const DrawCall &c)
    {
        uint32_t address = TileAddress(c.tileWord);
        bool h = c.tileWord & 0x4000, v = c.tileWord & 0x8000;
        // The palette chunk is taken from bits 10-12. For example, tileWord 0x0C00 gives chunk 3,
        // which is ScreenColours + 48.
        const uint16_t *unclipped = IPPU.ScreenColours + ((c.tileWord >> 10) & 7) * 16;
        const uint16_t *map = K ? BlackColourMap : unclipped;
        // This is the column within a 512-pixel row, even with the interlaced stride of 1024.
        // PutHires uses it to find the pairs at a row's edges.
        rowPos = c.offset % 512;
        auto tileRow = [&](uint32_t line) {
            uint32_t r =
                Interlaced(layout) ? 2 * (c.rowOffset / 8 + line) + fieldRowOffset / 8 : c.rowOffset / 8 + line;
            return v ? 7 - r : r;
        };
        // Signed counts make a lineCount or width of 0xFFFFFFFF act as -1, so those loops draw
        // nothing.
        int32_t lines = static_cast<int32_t>(c.lineCount);
        if (c.kind == KindMosaic) {
            // A single pixel, at column startPixel (mirrored under h) of the first row, is used
            // for the whole block; a transparent sample draws nothing.
            uint32_t column = h ? 7 - c.startPixel : c.startPixel;
            uint32_t p = RenderFixture::TilePixel(address, 4, static_cast<int>(column), static_cast<int>(tileRow(0)));
            if (!p)
                return;
            // Columns run from width-1 down to 0. In hires, column n-1 writes its pos+2, which is
            // column n's even pixel, so the lower column's write is the one kept.
            for (int32_t l = 0; l < lines; l++)
                for (int32_t n = static_cast<int32_t>(c.width) - 1; n >= 0; n--)
                    Put(c.offset + l * stride, static_cast<uint32_t>(n), p, map, unclipped);
            return;
        }
        uint32_t first = c.kind == KindTile ? 0 : c.startPixel;
        // For example, a clipped call with startPixel 6 and width 5 draws only columns 6 and 7.
        uint32_t end = c.kind == KindTile ? 8 : std::min(8u, c.startPixel + c.width);
        for (int32_t l = 0; l < lines; l++) {
            for (uint32_t k = first; k < end; k++) {
                // Screen column k reads tile column 7-k when flipped horizontally. Pixel value 0
                // is transparent and leaves both buffers as they are.
                uint32_t p = RenderFixture::TilePixel(address, 4, static_cast<int>(h ? 7 - k : k),
                                                      static_cast<int>(tileRow(static_cast<uint32_t>(l))));
                if (p)
                    Put(c.offset + l * stride, k, p, map, unclipped);
            }
        }
    }

    uint32_t rowPos = 0;  // set per call

    // line is the target index of the line's start and k the screen column in the tile. Normal
    // layout writes index line+k; the double-width layouts write the two pixels at line+2k and
    // line+2k+1.
    void Put(uint32_t line, uint32_t k, uint32_t p, const uint16_t *map, const uint16_t *unclipped)
    {
        if (Hires(layout)) {
            PutHires(line + 2 * k, rowPos + 2 * k, map[p], unclipped[p]);
            return;
        }
        bool wide = layout != LayoutNormal;
        uint32_t pos = line + (wide ? 2 * k : k);
        if (test <= depth[pos])
            return;
        // Each result uses the sub pixel and sub depth at the same index as the target pixel.
        uint16_t colour = ReferenceMath(op, K, map[p], sub[pos], subDepth[pos], F);
        screen[pos] = colour;
        depth[pos] = write;
        if (wide) {
            screen[pos + 1] = colour;
            depth[pos + 1] = write;
        }
    }

    // The hires pair rule: odd column the pixel, even columns the sub screen,
    // partners and halving by the operation.
    void PutHires(uint32_t pos, uint32_t x, uint32_t M, uint32_t R)
    {
        // Only the even pixel's depth is tested, but both pixels of the pair get write. x counts
        // from the row start: at 510 the next pair (pos+2) is left unwritten, and only at 0 or 512
        // is the even pixel pos itself written, because otherwise the pair to the left has written
        // it.
        if (depth[pos] >= test)
            return;
        // Under clip-to-black the sub pixel reads as 0.
        auto B = [&](uint32_t q) -> uint32_t { return K ? 0 : sub[q]; };
        if (op == MathNone) {
            screen[pos + 1] = static_cast<uint16_t>(M);
            if (x != 510)
                screen[pos + 2] = static_cast<uint16_t>(B(pos + 2));
            if (x == 0 || x == 512)
                screen[pos] = static_cast<uint16_t>(B(pos));
        } else {
            // The fixed-half operations always combine with F. The others use F unless bit 0x20 of
            // the sub depth at pos is set; in that case the odd pixel takes sub[pos] and the even
            // pixel takes R, the unclipped palette colour.
            bool fixedOnly = op == MathAddFixedHalf || op == MathSubFixedHalf;
            bool L = (subDepth[pos] & 0x20) != 0;
            uint32_t odd = fixedOnly ? F : (L ? sub[pos] : F);
            uint32_t even = fixedOnly ? F : (L ? R : F);
            // Fixed-half operations halve unless K is set. The three half operations halve only
            // when K is clear and L is set. All other operations never halve.
            bool halve = fixedOnly                                                             ? !K
                         : (op == MathAddHalf || op == MathSubHalf || op == MathAddHalfCapped) ? (!K && L)
                                                                                               : false;
            // The range tests depend on the enumerators' order: MathSub through MathSubHalf
            // subtract, and everything from MathAddCapped on is capped.
            auto f = [&](uint32_t a, uint32_t b) -> uint16_t {
                uint32_t r;
                if (halve)
                    r = (op == MathSubFixedHalf || op == MathSubHalf) ? CrvColourHalfSub(a, b) : CrvColourHalf(a, b);
                else if (op >= MathSub && op <= MathSubHalf)
                    r = CrvColourSub(a, b);
                else if (op >= MathAddCapped)
                    r = CrvColourCap(a, b);
                else
                    r = CrvColourAdd(a, b);
                return static_cast<uint16_t>(r);
            };
            screen[pos + 1] = f(M, odd);
            if (x != 510)
                screen[pos + 2] = f(B(pos + 2), even);
            if (x == 0 || x == 512)
                screen[pos] = f(B(pos), even);
        }
        depth[pos] = depth[pos + 1] = write;
    }
};

// The member of a layout, kind and operation, called with a DrawCall.
inline void CallMember(PixelLayout layout, int op, const DrawCall &c)
{
    // Each table is indexed first by the PixelLayout value, so its order must follow the enum's:
    // normal, double width, double width interlace, hires, hires interlace. It is then indexed by
    // operation 0-8.
    const CrvTileDrawer *tiles[] = {NormalTileDrawers, DoubleWidthTileDrawers, DoubleWidthInterlaceTileDrawers,
                                    HiresTileDrawers, HiresInterlaceTileDrawers};
    const CrvClippedTileDrawer *clipped[] = {NormalClippedTileDrawers, DoubleWidthClippedTileDrawers,
                                             DoubleWidthInterlaceClippedTileDrawers, HiresClippedTileDrawers,
                                             HiresInterlaceClippedTileDrawers};
    const CrvMosaicPixelDrawer *mosaic[] = {NormalMosaicPixelDrawers, DoubleWidthMosaicPixelDrawers,
                                            DoubleWidthInterlaceMosaicPixelDrawers, HiresMosaicPixelDrawers,
                                            HiresInterlaceMosaicPixelDrawers};
    switch (c.kind) {
    case KindTile: tiles[layout][op](c.tileWord, c.offset, c.rowOffset, c.lineCount); break;
    case KindClipped: clipped[layout][op](c.tileWord, c.offset, c.startPixel, c.width, c.rowOffset, c.lineCount); break;
    // The mosaic members take rowOffset before startPixel and width, while the clipped members
    // take it after them.
    case KindMosaic: mosaic[layout][op](c.tileWord, c.offset, c.rowOffset, c.startPixel, c.width, c.lineCount); break;
    }
}

}  // namespace corvid::test
