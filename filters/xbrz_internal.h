// Inside the xBRZ scaler: corner decisions, the two gradients and the
// pattern writers, specialised per factor, pattern and rotation from the
// tables in xbrz_tables.h.
#pragma once
#include <cmath>
#include <cstdint>
#include <utility>

#include "xbrz.h"
#include "xbrz_tables.h"

// Length of a colour difference in YCbCr (BT.2020 luma weights), the luma
// weighted by lumaWeight. The brackets fix the order of evaluation.
inline double yCbCrDistance(double dR, double dG, double dB, double lumaWeight)
{
    constexpr double kR = 0.2627;
    constexpr double kB = 0.0593;
    constexpr double kG = 1 - kB - kR;
    constexpr double kCbScale = 0.5 / (1 - kB);
    constexpr double kCrScale = 0.5 / (1 - kR);
    const double y = kB * dB + (kR * dR + kG * dG);
    const double cb = (dB - y) * kCbScale;
    const double cr = (dR - y) * kCrScale;
    const double wy = lumaWeight * y;
    return std::sqrt(cr * cr + (cb * cb + wy * wy));
}

// Opacity-weighted: apart by the alpha difference, plus the colour distance
// as far as the more transparent pixel shows it.
inline double alphaWeightedDistance(uint32_t a, uint32_t b, double colourDistance)
{
    const double alphaA = (a >> 24) / 255.0;
    const double alphaB = (b >> 24) / 255.0;
    if (alphaA < alphaB)
        return (alphaB - alphaA) * 255 + alphaA * colourDistance;
    return (alphaA - alphaB) * 255 + alphaB * colourDistance;
}

inline double pixelDistanceAlphaDirectInline(uint32_t a, uint32_t b, double lumaWeight)
{
    const auto diff = [&](int shift) { return double(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)); };
    return alphaWeightedDistance(a, b, yCbCrDistance(diff(16), diff(8), diff(0), lumaWeight));
}

enum CornerBlend : uint8_t {
    CornerBlendNone = 0,
    CornerBlendNormal = 1,
    CornerBlendDominant = 2,
};

// Four CornerBlend values of one pixel: bits 0-1 top-left, 2-3 top-right,
// 4-5 bottom-right, 6-7 bottom-left.
using CornerBlendByte = uint8_t;

// Colour c mixed into p with weight a/b, per channel rounded down; the top
// byte of the result is 0.
[[gnu::always_inline]] inline uint32_t mixColourRgb(uint32_t p, uint32_t c, uint32_t a, uint32_t b)
{
    const auto channel = [&](int shift) {
        return (((c >> shift) & 0xFF) * a + ((p >> shift) & 0xFF) * (b - a)) / b << shift;
    };
    return channel(16) | channel(8) | channel(0);
}

// The same, weighting each colour by its alpha; two transparent pixels mix
// to 0.
[[gnu::always_inline]] inline uint32_t mixColourAlpha(uint32_t p, uint32_t c, uint32_t a, uint32_t b)
{
    const uint32_t wc = (c >> 24) * a;
    const uint32_t wp = (p >> 24) * (b - a);
    const uint32_t s = wc + wp;
    if (s == 0)
        return 0;
    const auto channel = [&](int shift) {
        return (((c >> shift) & 0xFF) * wc + ((p >> shift) & 0xFF) * wp) / s << shift;
    };
    return ((s / b) << 24) | channel(16) | channel(8) | channel(0);
}

struct GradientRgb {
    static uint32_t mix(uint32_t p, uint32_t c, uint32_t a, uint32_t b) { return mixColourRgb(p, c, a, b); }
};
struct GradientAlpha {
    static uint32_t mix(uint32_t p, uint32_t c, uint32_t a, uint32_t b) { return mixColourAlpha(p, c, a, b); }
};

// One source pixel's N x N block in the target.
struct OutputBlock {
    uint32_t *topLeft;
    int32_t rowLength;
};

namespace xbrz_detail {
template <int N, int R, BlendPattern P, class Gradient, int I>
[[gnu::always_inline]] inline void writeCell(OutputBlock block, uint32_t c)
{
    constexpr PatternCell cell = kBlendPatterns[N - kXbrzMinFactor][P].cells[I];
    constexpr BlockCell at = rotateCell(N, R, cell.row, cell.col);
    uint32_t &pixel = block.topLeft[at.row * block.rowLength + at.col];
    if constexpr (cell.a == cell.b)
        pixel = c;
    else
        pixel = Gradient::mix(pixel, c, cell.a, cell.b);
}

template <int N, int R, BlendPattern P, class Gradient, int... I>
[[gnu::always_inline]] inline void writeCells(OutputBlock block, uint32_t c, std::integer_sequence<int, I...>)
{
    (writeCell<N, R, P, Gradient, I>(block, c), ...);
}
}  // namespace xbrz_detail

// Pattern P for factor N at rotation R: constant cells and weights.
template <int N, int R, BlendPattern P, class Gradient>
[[gnu::always_inline]] inline void writeBlendPattern(OutputBlock block, uint32_t c)
{
    static_assert(N >= kXbrzMinFactor && N <= kXbrzMaxFactor && R >= 0 && R < 4);
    constexpr int count = kBlendPatterns[N - kXbrzMinFactor][P].count;
    xbrz_detail::writeCells<N, R, P, Gradient>(block, c, std::make_integer_sequence<int, count>());
}

// The pattern chosen at run time, rotation and factor fixed.
template <int N, int R, class Gradient>
[[gnu::always_inline]] inline void writeBlendPattern(BlendPattern pattern, OutputBlock block, uint32_t c)
{
    switch (pattern) {
    case ShallowLinePattern: writeBlendPattern<N, R, ShallowLinePattern, Gradient>(block, c); break;
    case SteepLinePattern: writeBlendPattern<N, R, SteepLinePattern, Gradient>(block, c); break;
    case SteepAndShallowPattern: writeBlendPattern<N, R, SteepAndShallowPattern, Gradient>(block, c); break;
    case DiagonalPattern: writeBlendPattern<N, R, DiagonalPattern, Gradient>(block, c); break;
    default: writeBlendPattern<N, R, CornerPattern, Gradient>(block, c); break;
    }
}

// Any combination, through the specialised writers (for the tests); the
// format picks the gradient. Does nothing for a factor outside 2-6 or a
// rotation outside 0-3.
void writeBlendPattern(int factor, int rotation, BlendPattern pattern, uint32_t c, OutputBlock block,
                       XBRZColourFormat format);
