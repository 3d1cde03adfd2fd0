// A Mode 7 drawing context: an empty plane, an identity transform on every
// line, a distinct colour per palette index and clean screens.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "harness.h"
#include "row_fixture.h"
#include "memory/memmap.h"
#include "ppu/colour_tables.h"
#include "ppu/graphics_state.h"
#include "ppu/ppu_state.h"
#include "render/mode7.h"
#include "render/mode7_internal.h"

// Fixture shared by the Mode 7 tests: SetUp puts every global the drawers read into a known state,
// and the helpers build plane pixels and read the 512-element-wide screen and depth buffers.
class Mode7Test : public corvid::test::RowFixture {
protected:
    // Next character handed to an untouched tile; it starts at 1 because a map byte of 0 marks a
    // tile that has no character of its own yet.
    uint32_t nextChar = 1;

    void SetUp() override
    {
        // With video memory cleared, every map entry names character 0 and every pixel is 0, so
        // nothing is drawn until a test writes pixels.
        std::memset(Memory.VideoRAM, 0, sizeof Memory.VideoRAM);
        nextChar = 1;
        // Zero leaves BG1 on the palette; the tests write 1 here to switch BG1 to direct colour.
        Memory.RegisterFile[0x2130] = 0;
        PPU.Mode7HFlip = 0;
        PPU.Mode7VFlip = 0;
        PPU.Mode7Repeat = 0;
        // A mosaic size of 1 and no enabled layers make the mosaic drawers sample every column and
        // line.
        PPU.Mosaic = 1;
        PPU.MosaicStart = 0;
        std::fill(std::begin(PPU.BGMosaic), std::end(PPU.BGMosaic), 0);
        for (uint32_t c = 0; c < 256; c++)
            IPPU.ScreenColours[c] = Colour(c);
        // Clamps each channel sum from 0 to 63 at 31, for the capped colour-math slots.
        for (uint32_t i = 0; i < 64; i++)
            CappedAddTable[i] = static_cast<uint8_t>(std::min(i, 31u));
        CrvBuildDirectColourMaps();
        // The drawers write through Target and TargetDepth, so these must point at the main
        // buffers that Pixel and Depth read.
        GFX.Target = GFX.Screen;
        GFX.TargetDepth = GFX.DepthBuffer;
        std::fill(GFX.Screen, GFX.Screen + GFX.PlaneSize, 0);
        std::fill(GFX.SubScreen, GFX.SubScreen + GFX.PlaneSize, 0);
        std::memset(GFX.DepthBuffer, 0, GFX.PlaneSize);
        std::memset(GFX.SubDepthBuffer, 0, GFX.PlaneSize);
        // Must stay 512 to match the line * 512 indexing in the helpers below.
        GFX.LineStride = 512;
        GFX.FirstLine = 0;
        GFX.LastLine = 0;
        GFX.ClipToBlack = 0;
        GFX.FixedColour = 0;
        GFX.ColourMap = GFX.UnclippedColourMap = nullptr;
        // With A and D at 0x100 each column steps one plane pixel (positions are in 1/256 pixel,
        // as StepX equals A), and all offsets are zero.
        for (LineMatrixRecord &m : LineMatrix)
            m = {0x100, 0, 0, 0x100, 0, 0, 0, 0};
    }

    // Distinct, arbitrary RGB565 values.
    static uint16_t Colour(uint32_t index) { return static_cast<uint16_t>((index * 0x9E37u) ^ 0x1234u); }

    // One plane pixel; each touched 8 x 8 tile gets a character of its own.
    void SetPlanePixel(uint32_t u, uint32_t v, uint8_t p)
    {
        // Map bytes sit at even addresses, 128 tiles per 256-byte row; u 10, v 9 picks byte 9 / 8
        // * 256 + 10 / 8 * 2 = 258.
        uint8_t &tile = Memory.VideoRAM[(v >> 3) * 256 + (u >> 3) * 2];
        if (!tile) {
            ASSERT_LT(nextChar, 256u);
            tile = static_cast<uint8_t>(nextChar++);
        }
        // Pixel bytes are the odd bytes of a 128-byte character, 16 bytes per pixel row.
        Memory.VideoRAM[tile * 128 + (v & 7) * 16 + (u & 7) * 2 + 1] = p;
    }
    // Character 0 is what untouched tiles and, in repeat mode 3, the area outside the plane show.
    static void SetTile0Pixel(uint32_t x, uint32_t y, uint8_t p) { Memory.VideoRAM[y * 16 + x * 2 + 1] = p; }
    // Plane row v, all 1024 pixels.
    void FillPlaneRow(uint32_t v, const std::function<uint8_t(uint32_t)> &value)
    {
        // Covers the full plane width, so one row assigns 128 characters.
        for (uint32_t u = 0; u < 1024; u++)
            SetPlanePixel(u, v, value(u));
    }
    // Non-zero values that tell the plane columns 0-254 apart.
    static uint8_t RowValue(uint32_t u) { return static_cast<uint8_t>(u % 255 + 1); }

    // Both ends are inclusive: Lines(0, 7) covers eight lines, and a last below the first draws
    // nothing.
    static void Lines(uint32_t first, uint32_t last)
    {
        GFX.FirstLine = first;
        GFX.LastLine = last;
    }
    // Pixel and Depth return copies for checks; Sub and SubDepth below return references so tests
    // can seed the sub screen.
    static uint16_t Pixel(uint32_t line, uint32_t element) { return GFX.Screen[line * 512 + element]; }
    static uint8_t Depth(uint32_t line, uint32_t element) { return GFX.DepthBuffer[line * 512 + element]; }
    static uint16_t &Sub(uint32_t line, uint32_t element) { return GFX.SubScreen[line * 512 + element]; }
    static uint8_t &SubDepth(uint32_t line, uint32_t element) { return GFX.SubDepthBuffer[line * 512 + element]; }
};
