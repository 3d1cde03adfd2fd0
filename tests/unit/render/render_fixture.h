// Shared set-up of the tile renderer tests: small target, depth and sub-screen
// buffers owned by the test (with one spare row above, for tiles that begin
// left of a line), tiles written into video memory as bit planes, and a
// reference of the nine colour-math operations written from their table.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "bridge/core_settings.h"
#include "harness.h"
#include "row_fixture.h"
#include "memory/memmap.h"
#include "ppu/colour_tables.h"
#include "ppu/graphics_state.h"
#include "ppu/ppu_state.h"
#include "ppu/tile_cache.h"
#include "render/colour_math.h"
#include "render/drawers.h"

namespace corvid::test {

// The operation's colour from the table of the nine operations: K is the
// clip-to-black state, D the sub-screen depth byte.
inline uint16_t ReferenceMath(int op, bool K, uint32_t c, uint32_t S, uint8_t D, uint32_t F)
{
    bool L = D & 0x20;
    uint32_t src = L ? S : F;
    switch (op) {
    case MathNone: return static_cast<uint16_t>(c);
    case MathAdd: return static_cast<uint16_t>(CrvColourAdd(c, src));
    case MathAddFixedHalf: return static_cast<uint16_t>(K ? CrvColourAdd(c, F) : CrvColourHalf(c, F));
    case MathAddHalf:
        return static_cast<uint16_t>(K ? CrvColourAdd(c, src) : L ? CrvColourHalf(c, S) : CrvColourAdd(c, F));
    case MathSub: return static_cast<uint16_t>(CrvColourSub(c, src));
    case MathSubFixedHalf: return static_cast<uint16_t>(K ? CrvColourSub(c, F) : CrvColourHalfSub(c, F));
    case MathSubHalf:
        return static_cast<uint16_t>(K ? CrvColourSub(c, src) : L ? CrvColourHalfSub(c, S) : CrvColourSub(c, F));
    case MathAddCapped: return static_cast<uint16_t>(CrvColourCap(c, src));
    default: return static_cast<uint16_t>(K ? CrvColourCap(c, src) : L ? CrvColourHalf(c, S) : CrvColourCap(c, F));
    }
}

class RenderFixture : public RowFixture {
public:
    static constexpr uint32_t kRows = 20;
    static constexpr uint32_t kPixels = kRows * 512;

    std::mt19937 rng{12345};
    std::vector<uint16_t> screen = std::vector<uint16_t>(kPixels + 512);
    std::vector<uint8_t> depth = std::vector<uint8_t>(kPixels + 512);
    std::vector<uint16_t> sub = std::vector<uint16_t>(kPixels + 512);
    std::vector<uint8_t> subDepth = std::vector<uint8_t>(kPixels + 512);
    GraphicsState saved;  // pointers and fields restored after each test

    // Saved once here: rows of a table start afresh through NextRow.
    RenderFixture()
    {
        saved.SubScreen = GFX.SubScreen;
        saved.SubDepthBuffer = GFX.SubDepthBuffer;
        saved.Target = GFX.Target;
        saved.TargetDepth = GFX.TargetDepth;
        saved.LineStride = GFX.LineStride;
    }

    void SetUp() override
    {
        std::memset(Memory.VideoRAM, 0, sizeof Memory.VideoRAM);
        for (int i = 0; i < 7; i++)
            std::memset(IPPU.TileCacheFlags[i], TileNotConverted, kTileCacheTiles[i]);
        CoreSettings.Transparency = 1;
        PPU.Brightness = 15;
        CrvRebuildColourTables();
        for (int i = 0; i < 256; i++)
            IPPU.ScreenColours[i] = static_cast<uint16_t>(rng());
        PointBuffers();
        GFX.LineStride = 512;
        GFX.ClipToBlack = 0;
        GFX.FixedColour = 0x1234;
        GFX.DepthTest = 20;
        GFX.DepthWrite = 10;
        TileFetch = {};
        TileFetch.TileBase = 0;
        CrvSelectTileConverter(4, false, false, false);
    }

    void TearDown() override
    {
        GFX.SubScreen = saved.SubScreen;
        GFX.SubDepthBuffer = saved.SubDepthBuffer;
        GFX.Target = saved.Target;
        GFX.TargetDepth = saved.TargetDepth;
        GFX.LineStride = saved.LineStride;
        TileFetch = {};
    }

    // Index 0 of every buffer is row 1 of its storage; row 0 is spare.
    void PointBuffers()
    {
        GFX.Target = screen.data() + 512;
        GFX.TargetDepth = depth.data() + 512;
        GFX.SubScreen = sub.data() + 512;
        GFX.SubDepthBuffer = subDepth.data() + 512;
    }

    uint16_t &Screen(int32_t i) { return screen[static_cast<size_t>(i + 512)]; }
    uint8_t &Depth(int32_t i) { return depth[static_cast<size_t>(i + 512)]; }
    uint16_t &Sub(int32_t i) { return sub[static_cast<size_t>(i + 512)]; }
    uint8_t &SubDepth(int32_t i) { return subDepth[static_cast<size_t>(i + 512)]; }

    void Randomise()
    {
        for (auto &v : screen)
            v = static_cast<uint16_t>(rng());
        for (auto &v : sub)
            v = static_cast<uint16_t>(rng());
        for (auto &v : depth)
            v = static_cast<uint8_t>(rng() % 40);
        for (auto &v : subDepth)
            v = static_cast<uint8_t>((rng() & 1) ? 0x20 | (rng() & 0x1F) : rng() & 0x1F);
    }

    // Writes a tile of `bits` bits per pixel at VRAM byte `address`, pixel
    // (x, y) = value(x, y).
    static void WriteTile(uint32_t address, int bits, const std::function<uint32_t(int, int)> &value)
    {
        for (int y = 0; y < 8; y++) {
            for (int p = 0; p < bits; p++) {
                uint8_t byte = 0;
                for (int x = 0; x < 8; x++)
                    if (value(x, y) & (1u << p))
                        byte |= static_cast<uint8_t>(0x80 >> x);
                Memory.VideoRAM[(address + 16 * (p / 2) + 2 * y + (p % 2)) & 0xFFFF] = byte;
            }
        }
    }

    // Pixel (x, y) of the tile at `address` read back from the planes.
    static uint32_t TilePixel(uint32_t address, int bits, int x, int y)
    {
        uint32_t v = 0;
        for (int p = 0; p < bits; p++)
            if (Memory.VideoRAM[(address + 16 * (p / 2) + 2 * y + (p % 2)) & 0xFFFF] & (0x80 >> x))
                v |= 1u << p;
        return v;
    }
};

}  // namespace corvid::test
