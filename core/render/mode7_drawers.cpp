// The Mode 7 drawers: BG1 and the EXTBG BG2, plain and mosaic, in the normal,
// double-width and hires layouts, one function per colour-math operation.
// Everything a pass fixes (layout, layer, mosaic, operation, clip to black,
// repeat mode) is chosen outside the pixel loops.
#include <algorithm>
#include <cstdint>

#include "memory/memmap.h"
#include "ppu/colour_tables.h"
#include "ppu/graphics_state.h"
#include "ppu/ppu_state.h"
#include "render/colour_math.h"
#include "render/hires_writers.h"
#include "render/mode7_internal.h"
#include "render/pixel_target.h"

namespace {

// Colour index and depth of a pixel byte. BG1 uses all eight bits; BG2 has a
// 7-bit index and lies above BG1 where bit 7 (priority) is set.
template <Mode7Kind Kind>
constexpr uint32_t ColourIndex(uint8_t p)
{
    return Kind == Mode7BG1 ? p : p & 0x7Fu;
}

template <Mode7Kind Kind>
constexpr uint8_t PixelDepth(uint8_t p, uint32_t depthBase)
{
    if constexpr (Kind == Mode7BG1)
        return static_cast<uint8_t>(depthBase + 7);
    else
        return static_cast<uint8_t>(depthBase + 3 + 8 * (p >> 7));
}

// Whether a drawer's pixels depend on ClipToBlack beyond the black colour
// map (in the hires layout the even columns always do); only those are
// compiled twice.
template <PixelLayout Layout, ColourMathOp Op>
constexpr bool kClipMatters = Layout == LayoutHires || kFixedColourOnly<Op> || kHalvesOnLayer<Op>;

// One opaque sample of colour index n and depth z at source column x of the
// line starting at element lineOffset (rowPos = lineOffset mod RowPixels).
template <PixelLayout Layout, ColourMathOp Op, bool Clip>
inline void WriteSample(const PixelTarget &t, uint32_t lineOffset, uint32_t rowPos, uint32_t x, uint32_t n, uint8_t z)
{
    if constexpr (Layout == LayoutNormal) {
        CrvPutPixel<false, Op, Clip>(t, lineOffset + x, t.Map[n], z, z);
    } else if constexpr (Layout == LayoutDoubleWidth) {
        // Tested and combined at the even element, written to both.
        CrvPutPixel<true, Op, Clip>(t, lineOffset + 2 * x, t.Map[n], z, z);
    } else {
        CrvHiresPixel<Op, Clip>(t, x, n, lineOffset, rowPos, static_cast<uint8_t>(n), z, z);
    }
}

struct Mode7Pass {
    const uint8_t *Vram;
    bool HFlip;
    bool VFlip;
    bool Wrap;          // Mode7Repeat 0
    bool OutsideTile0;  // Mode7Repeat 3
};

inline Mode7Pass CurrentPass()
{
    return {Memory.VideoRAM, PPU.Mode7HFlip != 0, PPU.Mode7VFlip != 0, PPU.Mode7Repeat == 0, PPU.Mode7Repeat == 3};
}

// Columns [First, End) of a line walk, all of whose samples lie on the plane.
struct Mode7Run {
    int32_t First;
    int32_t End;
};

constexpr int64_t FloorDiv(int64_t n, int64_t d) { return n / d - ((n % d != 0) && ((n < 0) != (d < 0)) ? 1 : 0); }
constexpr int64_t CeilDiv(int64_t n, int64_t d) { return -FloorDiv(-n, d); }

// The run of a line walk of `count` columns whose samples lie on the plane
// (both pixel positions 0-1023), or an empty one. Where no 32-bit sum of
// the walk wraps, each position is a line in the column, so the samples on
// the plane are one run; its ends are worked out, then tested as the
// bounded sampler tests them, and the run is kept only if both are on the
// plane: every column between is then on it too.
inline Mode7Run OnPlaneRun(const Mode7LineStart &s, int32_t count)
{
    constexpr int64_t kSpan = 1024 * 256;
    int64_t first = 0, end = count;
    auto axis = [&](uint32_t start, uint32_t step) {
        const int64_t a = static_cast<int32_t>(start), b = static_cast<int32_t>(step);
        const int64_t last = a + b * (count - 1);
        if (last < INT32_MIN || last > INT32_MAX)
            return false;
        if (b == 0) {
            if (a < 0 || a >= kSpan)
                end = 0;
        } else if (b > 0) {
            first = std::max(first, CeilDiv(-a, b));
            end = std::min(end, FloorDiv(kSpan - 1 - a, b) + 1);
        } else {
            first = std::max(first, CeilDiv(kSpan - 1 - a, b));
            end = std::min(end, FloorDiv(-a, b) + 1);
        }
        return true;
    };
    auto onPlane = [&](int64_t i) {
        const uint32_t x = s.X + static_cast<uint32_t>(i) * s.StepX, y = s.Y + static_cast<uint32_t>(i) * s.StepY;
        return static_cast<uint32_t>((static_cast<int32_t>(x) >> 8) | (static_cast<int32_t>(y) >> 8)) <= 1023;
    };
    if (count <= 0 || !axis(s.X, s.StepX) || !axis(s.Y, s.StepY) || first >= end || !onPlane(first) ||
        !onPlane(end - 1))
        return {0, 0};
    return {static_cast<int32_t>(first), static_cast<int32_t>(end)};
}

// Walks `count` columns from the start sample, handing each sampled pixel
// byte to emit(column index, byte); bytes of 0 are passed too, so callers
// that sample every few columns keep their count. Outside the repeating
// mode, the run of columns on the plane reads its samples without the edge
// test: there the wrapping sampler reads the same byte.
template <typename Emit>
[[gnu::always_inline]] inline void WalkLine(const Mode7Pass &pass, Mode7LineStart s, int32_t count, Emit emit)
{
    // The positions live in locals, which no store of emit can alias.
    const uint8_t *vram = pass.Vram;
    const bool tile0 = pass.OutsideTile0;
    const uint32_t sx = s.StepX, sy = s.StepY;
    uint32_t x = s.X, y = s.Y;
    auto wrapped = [&](int32_t from, int32_t to) __attribute__((always_inline))
    {
        uint32_t px = x, py = y;
        for (int32_t i = from; i < to; i++, px += sx, py += sy)
            emit(i, CrvMode7SampleWrapped(vram, px, py));
        x = px;
        y = py;
    };
    auto bounded = [&](int32_t from, int32_t to) __attribute__((always_inline))
    {
        uint32_t px = x, py = y;
        for (int32_t i = from; i < to; i++, px += sx, py += sy)
            emit(i, CrvMode7SampleBounded(vram, px, py, tile0));
        x = px;
        y = py;
    };
    if (pass.Wrap) {
        wrapped(0, count);
        return;
    }
    const Mode7Run run = OnPlaneRun(s, count);
    bounded(0, run.First);
    wrapped(run.First, run.End);
    bounded(run.End, count);
}

template <PixelLayout Layout, Mode7Kind Kind, ColourMathOp Op, bool Clip>
void DrawPlain(uint32_t left, uint32_t right, uint32_t depthBase)
{
    if (left >= right)
        return;
    const Mode7Pass pass = CurrentPass();
    const PixelTarget t = CrvCurrentPixelTarget();
    const int32_t x0 = static_cast<int32_t>(pass.HFlip ? right - 1 : left);
    for (uint32_t line = GFX.FirstLine; line <= GFX.LastLine; line++) {
        const uint32_t lineOffset = line * GFX.LineStride;
        const uint32_t rowPos = lineOffset % t.RowPixels;
        Mode7LineStart s = CrvMode7StartLine(LineMatrix[line], line, x0, pass.HFlip, pass.VFlip);
        WalkLine(pass, s, static_cast<int32_t>(right - left), [&](int32_t i, uint8_t p) {
            uint32_t n = ColourIndex<Kind>(p);
            if (n)
                WriteSample<Layout, Op, Clip>(t, lineOffset, rowPos, left + i, n, PixelDepth<Kind>(p, depthBase));
        });
    }
}

// Blocks of sv lines by sh columns show the sample at their top-left corner;
// BG2's blocks are as tall as BG1's mosaic makes them.
template <PixelLayout Layout, Mode7Kind Kind, ColourMathOp Op, bool Clip>
void DrawMosaic(uint32_t left, uint32_t right, uint32_t depthBase)
{
    const uint32_t sv = PPU.BGMosaic[0] ? PPU.Mosaic : 1;
    const uint32_t sh = Kind == Mode7BG1 ? sv : (PPU.BGMosaic[1] ? PPU.Mosaic : 1);
    const MosaicRows rows0 = CrvMosaicRows(GFX.FirstLine, PPU.MosaicStart, sv);
    const Mode7MosaicColumns cols =
        CrvMode7MosaicColumns(static_cast<int32_t>(left), static_cast<int32_t>(right), static_cast<int32_t>(sh));
    const Mode7Pass pass = CurrentPass();
    const PixelTarget t = CrvCurrentPixelTarget();
    const int32_t x0 = pass.HFlip ? cols.Right - 1 : cols.Left;
    const int32_t spanLeft = static_cast<int32_t>(left);
    const int32_t spanRight = static_cast<int32_t>(right);

    const int32_t lastLine = static_cast<int32_t>(GFX.LastLine);
    uint32_t offset = rows0.Offset;
    for (int32_t block = rows0.FirstBlock; block <= lastLine;) {
        const uint32_t rows = static_cast<uint32_t>(lastLine - block + 1) < sv ? lastLine - block + 1 : sv;
        // A block that began above line 0 takes the registers of the pass's first line.
        const LineMatrixRecord &m = LineMatrix[block < 0 ? GFX.FirstLine : static_cast<uint32_t>(block)];
        Mode7LineStart s = CrvMode7StartLine(m, block, x0, pass.HFlip, pass.VFlip);
        uint32_t countdown = 1;
        WalkLine(pass, s, cols.Right - cols.Left, [&](int32_t i, uint8_t p) {
            if (--countdown)
                return;
            countdown = sh;
            uint32_t n = ColourIndex<Kind>(p);
            if (!n)
                return;
            const uint8_t z = PixelDepth<Kind>(p, depthBase);
            const int32_t x = cols.Left + i;
            const int32_t first = x > spanLeft ? x : spanLeft;
            const int32_t last =
                x + static_cast<int32_t>(sh) - 1 < spanRight ? x + static_cast<int32_t>(sh) - 1 : spanRight - 1;
            for (uint32_t j = offset; j < rows; j++) {
                const uint32_t lineOffset = (static_cast<uint32_t>(block) + j) * GFX.LineStride;
                const uint32_t rowPos = lineOffset % t.RowPixels;
                for (int32_t k = last; k >= first; k--)
                    WriteSample<Layout, Op, Clip>(t, lineOffset, rowPos, static_cast<uint32_t>(k), n, z);
            }
        });
        block += static_cast<int32_t>(rows);
        offset = 0;
    }
}

}  // namespace

template <PixelLayout Layout, Mode7Kind Kind, bool Mosaic, ColourMathOp Op>
void Mode7DrawerSet<Layout, Kind, Mosaic, Op>::Draw(uint32_t Left, uint32_t Right, uint32_t DepthBase)
{
    const uint16_t *map = IPPU.ScreenColours;
    if (Kind == Mode7BG1 && (Memory.RegisterFile[0x2130] & 1))
        map = DirectColourMaps[0];
    GFX.UnclippedColourMap = map;
    GFX.ColourMap = GFX.ClipToBlack ? BlackColourMap : map;
    if (GFX.FirstLine > GFX.LastLine)
        return;

    auto draw = [&]<bool Clip>() {
        if constexpr (Mosaic)
            DrawMosaic<Layout, Kind, Op, Clip>(Left, Right, DepthBase);
        else
            DrawPlain<Layout, Kind, Op, Clip>(Left, Right, DepthBase);
    };
    if constexpr (kClipMatters<Layout, Op>) {
        if (GFX.ClipToBlack)
            draw.template operator()<true>();
        else
            draw.template operator()<false>();
    } else {
        draw.template operator()<false>();
    }
}

#define CRV_INSTANTIATE_MODE7_DRAWERS(layout, kind, mosaic)                 \
    template struct Mode7DrawerSet<layout, kind, mosaic, MathNone>;         \
    template struct Mode7DrawerSet<layout, kind, mosaic, MathAdd>;          \
    template struct Mode7DrawerSet<layout, kind, mosaic, MathAddFixedHalf>; \
    template struct Mode7DrawerSet<layout, kind, mosaic, MathAddHalf>;      \
    template struct Mode7DrawerSet<layout, kind, mosaic, MathSub>;          \
    template struct Mode7DrawerSet<layout, kind, mosaic, MathSubFixedHalf>; \
    template struct Mode7DrawerSet<layout, kind, mosaic, MathSubHalf>;      \
    template struct Mode7DrawerSet<layout, kind, mosaic, MathAddCapped>;    \
    template struct Mode7DrawerSet<layout, kind, mosaic, MathAddHalfCapped>;

CRV_INSTANTIATE_MODE7_DRAWERS(LayoutNormal, Mode7BG1, false)
CRV_INSTANTIATE_MODE7_DRAWERS(LayoutNormal, Mode7BG1, true)
CRV_INSTANTIATE_MODE7_DRAWERS(LayoutNormal, Mode7BG2, false)
CRV_INSTANTIATE_MODE7_DRAWERS(LayoutNormal, Mode7BG2, true)
CRV_INSTANTIATE_MODE7_DRAWERS(LayoutDoubleWidth, Mode7BG1, false)
CRV_INSTANTIATE_MODE7_DRAWERS(LayoutDoubleWidth, Mode7BG1, true)
CRV_INSTANTIATE_MODE7_DRAWERS(LayoutDoubleWidth, Mode7BG2, false)
CRV_INSTANTIATE_MODE7_DRAWERS(LayoutDoubleWidth, Mode7BG2, true)
CRV_INSTANTIATE_MODE7_DRAWERS(LayoutHires, Mode7BG1, false)
CRV_INSTANTIATE_MODE7_DRAWERS(LayoutHires, Mode7BG1, true)
CRV_INSTANTIATE_MODE7_DRAWERS(LayoutHires, Mode7BG2, false)
CRV_INSTANTIATE_MODE7_DRAWERS(LayoutHires, Mode7BG2, true)

#undef CRV_INSTANTIATE_MODE7_DRAWERS
