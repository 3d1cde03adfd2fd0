// Mode 7 plane arithmetic shared by the drawers and their tests: the per-line
// transform, the sampling of the 1024 x 1024 plane and the mosaic blocks.
#pragma once
#include <cstdint>

#include "ppu/graphics_state.h"
#include "render/drawers.h"

// The two layers drawn from the plane: BG1 (8-bit pixels) and the EXTBG BG2
// (7-bit colour index and a priority bit).
enum Mode7Kind : uint8_t {
    Mode7BG1,
    Mode7BG2,
};

// Position registers are 13-bit two's complement; bits 13-15 are ignored.
constexpr int32_t CrvMode7Signed13(int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) << 19) >> 19; }

// The low 10 bits of v, sign-filled above when v is negative.
constexpr int32_t CrvMode7Clip10(int32_t v) { return v < 0 ? (v | ~0x3FF) : (v & 0x3FF); }

// The transform's line number: one below the screen line counts from the
// bottom under vertical flip.
constexpr int32_t CrvMode7LineNumber(int32_t line, bool vflip) { return vflip ? 254 - line : line + 1; }

// Plane position of a line's first sampled column (8 fraction bits) and the
// step per screen column. The sums wrap as 32-bit two's complement.
struct Mode7LineStart {
    uint32_t X;
    uint32_t Y;
    uint32_t StepX;
    uint32_t StepY;
};

// x0 is the screen column of the first sample: the span's left column, or
// its last column under horizontal flip, where the plane runs leftwards.
inline Mode7LineStart CrvMode7StartLine(const LineMatrixRecord &m, int32_t line, int32_t x0, bool hflip, bool vflip)
{
    auto r64 = [](uint32_t p) { return p & ~63u; };
    uint32_t a = static_cast<uint32_t>(static_cast<int32_t>(m.MatrixA));
    uint32_t b = static_cast<uint32_t>(static_cast<int32_t>(m.MatrixB));
    uint32_t c = static_cast<uint32_t>(static_cast<int32_t>(m.MatrixC));
    uint32_t d = static_cast<uint32_t>(static_cast<int32_t>(m.MatrixD));
    int32_t cx = CrvMode7Signed13(m.CentreX);
    int32_t cy = CrvMode7Signed13(m.CentreY);
    uint32_t dx = static_cast<uint32_t>(CrvMode7Clip10(CrvMode7Signed13(m.M7HOFS) - cx));
    uint32_t dy = static_cast<uint32_t>(CrvMode7Clip10(CrvMode7Signed13(m.M7VOFS) - cy));
    uint32_t yy = static_cast<uint32_t>(CrvMode7LineNumber(line, vflip));
    uint32_t col = static_cast<uint32_t>(x0);

    Mode7LineStart s;
    s.X = r64(a * dx) + r64(b * dy) + r64(b * yy) + static_cast<uint32_t>(cx) * 256 + a * col;
    s.Y = r64(c * dx) + r64(d * dy) + r64(d * yy) + static_cast<uint32_t>(cy) * 256 + c * col;
    s.StepX = hflip ? 0u - a : a;
    s.StepY = hflip ? 0u - c : c;
    return s;
}

// The pixel byte at a plane position that wraps every 1024 pixels.
[[gnu::always_inline]] inline uint8_t CrvMode7SampleWrapped(const uint8_t *vram, uint32_t x, uint32_t y)
{
    uint32_t tile = vram[((y >> 11) & 127) * 256 + ((x >> 11) & 127) * 2];
    return vram[tile * 128 + ((y >> 8) & 7) * 16 + ((x >> 8) & 7) * 2 + 1];
}

// The pixel byte at a plane position with the plane's edge tested: outside
// it, character 0's pixel when outsideTile0 is set, else 0 (transparent).
[[gnu::always_inline]] inline uint8_t CrvMode7SampleBounded(const uint8_t *vram, uint32_t x, uint32_t y,
                                                            bool outsideTile0)
{
    int32_t u = static_cast<int32_t>(x) >> 8;
    int32_t v = static_cast<int32_t>(y) >> 8;
    if (static_cast<uint32_t>(u | v) <= 1023) {
        uint32_t tile = vram[((v >> 3) & 127) * 256 + ((u >> 3) & 127) * 2];
        return vram[tile * 128 + (v & 7) * 16 + (u & 7) * 2 + 1];
    }
    return outsideTile0 ? vram[(v & 7) * 16 + (u & 7) * 2 + 1] : 0;
}

// A span widened to whole blocks of `size` columns: [Left, Right).
struct Mode7MosaicColumns {
    int32_t Left;
    int32_t Right;
};

constexpr Mode7MosaicColumns CrvMode7MosaicColumns(int32_t left, int32_t right, int32_t size)
{
    int32_t end = right + size - 1;
    return {left - left % size, end - end % size};
}

// One Mode 7 drawer: a member of the twelve tables, for one pixel layout
// (normal, double width or hires), layer, mosaic choice and colour-math
// operation. Instantiated in mode7_drawers.cpp.
template <PixelLayout Layout, Mode7Kind Kind, bool Mosaic, ColourMathOp Op>
struct Mode7DrawerSet {
    static void Draw(uint32_t Left, uint32_t Right, uint32_t DepthBase);
};
