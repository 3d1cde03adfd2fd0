// corvid-drawer-bench: tiles per second through the tile drawers of each
// layout, whole tiles and tiles clipped to six columns, for a plain write and
// two colour-math operations, on random 4-bit tiles over a random sub screen.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "harness.h"
#include "memory/memmap.h"
#include "ppu/colour_tables.h"
#include "ppu/graphics_state.h"
#include "ppu/ppu_state.h"
#include "ppu/tile_cache.h"
#include "render/drawers.h"

namespace {

// One output layout under test: its drawer tables, indexed by the colour-math op as main does with
// layout.tiles[op.op], and the geometry used to place each tile.
struct Layout {
    const char *name;
    const CrvTileDrawer *tiles;
    const CrvClippedTileDrawer *clipped;
    uint32_t pixelsPerColumn;  // 1 in the normal layout, 2 in the 512-pixel ones
    // Pixels from one row of the target to the next; main multiplies the tile row by it to find
    // each tile's start.
    uint32_t stride;
    bool hires;
};

// The two interlace layouts have stride 1024, which main takes as its cue to draw 4 rows per tile
// instead of 8.
const Layout kLayouts[] = {
    {"normal", NormalTileDrawers, NormalClippedTileDrawers, 1, 512, false},
    {"double-width", DoubleWidthTileDrawers, DoubleWidthClippedTileDrawers, 2, 512, false},
    {"double-width-interlace", DoubleWidthInterlaceTileDrawers, DoubleWidthInterlaceClippedTileDrawers, 2, 1024, false},
    {"hires", HiresTileDrawers, HiresClippedTileDrawers, 2, 512, true},
    {"hires-interlace", HiresInterlaceTileDrawers, HiresInterlaceClippedTileDrawers, 2, 1024, true},
};

const struct {
    ColourMathOp op;
    const char *name;
} kOps[] = {{MathNone, "none"}, {MathAdd, "add"}, {MathSubHalf, "sub-half"}};

}  // namespace

int main(int argc, char **argv)
{
    long tiles = 2000000;
    if (argc > 2 && std::strcmp(argv[1], "--tiles") == 0)
        tiles = std::atol(argv[2]);
    if (tiles <= 0 || (argc > 1 && std::strcmp(argv[1], "--tiles") != 0)) {
        std::fprintf(stderr, "usage: corvid-drawer-bench [--tiles N]\n");
        return 2;
    }
    corvid::test::Host host;
    std::mt19937 rng(1);
    for (uint32_t i = 0; i < 0x10000; i++)
        Memory.VideoRAM[i] = static_cast<uint8_t>(rng() | rng());
    for (uint32_t i = 0; i < GFX.PlaneSize; i++) {
        GFX.SubScreen[i] = static_cast<uint16_t>(rng());
        // Layer and backdrop pixels of the sub screen in runs of 16.
        GFX.SubDepthBuffer[i] = static_cast<uint8_t>((((i >> 4) * 2654435761u) >> 31) ? 0x20 : 0);
    }
    for (uint16_t &c : IPPU.ScreenColours)
        c = static_cast<uint16_t>(rng());
    PPU.Brightness = 15;
    CrvRebuildColourTables();

    for (const Layout &layout : kLayouts) {
        CrvSelectTileConverter(4, layout.hires, false, false);
        TileFetch.TileBase = 0;
        TileFetch.FieldRowOffset = 0;
        GFX.Target = GFX.Screen;
        GFX.TargetDepth = GFX.DepthBuffer;
        GFX.LineStride = layout.stride;
        GFX.ClipToBlack = 0;
        GFX.FixedColour = 0x39E7;
        // Depth 0 written over depth 0: every opaque pixel draws every time.
        GFX.DepthTest = 1;
        GFX.DepthWrite = 0;
        // Cleared for each layout; with DepthWrite off the drawers leave it at zero through the
        // whole run.
        std::memset(GFX.DepthBuffer, 0, GFX.PlaneSize);
        // Both choices give the same tile-row spacing: normal row 1 starts at 1*8*512 = 4096,
        // interlace row 1 at 1*4*1024 = 4096.
        uint32_t rows = layout.stride == 1024 ? 4 : 8;
        for (const auto &op : kOps) {
            for (int clipped = 0; clipped < 2; clipped++) {
                CrvTileDrawer draw = layout.tiles[op.op];
                CrvClippedTileDrawer drawClipped = layout.clipped[op.op];
                auto start = std::chrono::steady_clock::now();
                long n = 0;
                // The inner loop always finishes its 32 columns, so n can pass tiles by up to 31;
                // the rate below divides by n, the count actually drawn.
                while (n < tiles) {
                    // One screen of tile rows: 32 tiles across, 28 rows down.
                    for (uint32_t ty = 0; ty < 28 && n < tiles; ty++) {
                        for (uint32_t tx = 0; tx < 32; tx++, n++) {
                            // Tile word built from the counter: for n = 1029, 1029&0x3FF = 5,
                            // (1029&7)<<10 = 0x1400 and (1029&3)<<14 = 0x4000, giving 0x5405.
                            uint32_t word = static_cast<uint32_t>(n & 0x3FF) | ((n & 7) << 10) | ((n & 3) << 14);
                            // Column step is 8 pixels times pixelsPerColumn: tile 3 starts at 24
                            // in the normal layout and at 48 in the 512-pixel ones.
                            uint32_t offset = ty * rows * layout.stride + tx * 8 * layout.pixelsPerColumn;
                            if (clipped)
                                drawClipped(word, offset, 1, 6, 0, rows);
                            else
                                draw(word, offset, 0, rows);
                        }
                    }
                }
                double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                std::printf("%-24s %-9s %-8s %8.2f M tiles/s\n", layout.name, op.name, clipped ? "clipped" : "whole",
                            n / s / 1e6);
            }
        }
    }
    return 0;
}
