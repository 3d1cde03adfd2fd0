// The xBRZ kernels: one pass over a band of source rows that analyses every
// 2x2 square once, carries the four corner decisions to their pixels through
// a row of bytes kept at the end of the band's target, fills each pixel's
// block and blends neighbours' colours into the corners found on an edge.
// One kernel per factor and colour format.
#include <algorithm>
#include <cstring>

#include "xbrz_internal.h"

namespace {

// The distances of the three formats, each with its gradient. The table is
// looked up on the first distance, not before: a picture that needs none
// builds nothing.
// The table, fetched at the first lookup.
struct TableLookup {
    const ColourDistanceTable *table = nullptr;
    double entry(uint32_t a, uint32_t b)
    {
        if (!table)
            table = &ColourDistanceTable::instance();
        return (*table)[ColourDistanceTable::indexOf(a, b)];
    }
};

struct TabledRgb : TableLookup {
    using Gradient = GradientRgb;
    explicit TabledRgb(const XBRZConfig &) {}
    double operator()(uint32_t a, uint32_t b) { return entry(a, b); }
};

struct TabledAlpha : TableLookup {
    using Gradient = GradientAlpha;
    explicit TabledAlpha(const XBRZConfig &) {}
    double operator()(uint32_t a, uint32_t b) { return alphaWeightedDistance(a, b, entry(a, b)); }
};

struct DirectAlpha {
    using Gradient = GradientAlpha;
    explicit DirectAlpha(const XBRZConfig &config) : lumaWeight(config.lumaWeight) {}
    double lumaWeight;
    double operator()(uint32_t a, uint32_t b) const { return pixelDistanceAlphaDirectInline(a, b, lumaWeight); }
};

// The table's value computed on the spot.
struct UntabledRgb {
    using Gradient = GradientRgb;
    explicit UntabledRgb(const XBRZConfig &) {}
    double operator()(uint32_t a, uint32_t b) const
    {
        return ColourDistanceTable::computeEntry(ColourDistanceTable::indexOf(a, b));
    }
};

struct SquareCorners {
    CornerBlend b2 = CornerBlendNone, b3 = CornerBlendNone, c2 = CornerBlendNone, c3 = CornerBlendNone;
};

// Clamped reads around (x, y): rows A-D are y-1..y+2, columns 1-4 x-1..x+2.
struct Neighbourhood {
    const uint32_t *rowA, *rowB, *rowC, *rowD;
    int x1, x2, x3, x4;

    Neighbourhood(const uint32_t *source, int width, int height, int x, int y)
    {
        const auto row = [&](int r) { return source + static_cast<long>(std::clamp(r, 0, height - 1)) * width; };
        rowA = row(y - 1);
        rowB = row(y);
        rowC = row(y + 1);
        rowD = row(y + 2);
        x1 = std::max(x - 1, 0);
        x2 = x;
        x3 = std::min(x + 1, width - 1);
        x4 = std::min(x + 2, width - 1);
    }
};

// The square of B2, B3, C2, C3: which diagonal an edge runs along, decided
// by the colour change across the two diagonals around its centre.
template <class Distance>
SquareCorners analyseCorners(const Neighbourhood &n, Distance &d, const XBRZConfig &config)
{
    const uint32_t a2 = n.rowA[n.x2], a3 = n.rowA[n.x3];
    const uint32_t b1 = n.rowB[n.x1], b2 = n.rowB[n.x2], b3 = n.rowB[n.x3], b4 = n.rowB[n.x4];
    const uint32_t c1 = n.rowC[n.x1], c2 = n.rowC[n.x2], c3 = n.rowC[n.x3], c4 = n.rowC[n.x4];
    const uint32_t d2 = n.rowD[n.x2], d3 = n.rowD[n.x3];
    SquareCorners result;
    if ((b2 == b3 && c2 == c3) || (b2 == c2 && b3 == c3))
        return result;
    const double rising = d(c1, b2) + d(b2, a3) + d(d2, c3) + d(c3, b4) + 4 * d(c2, b3);
    const double falling = d(b1, c2) + d(c2, d3) + d(a2, b3) + d(b3, c4) + 4 * d(b2, c3);
    if (falling > rising) {
        const CornerBlend blend = falling > rising * config.dominantRatio ? CornerBlendDominant : CornerBlendNormal;
        if (b2 != b3 && b2 != c2)
            result.b2 = blend;
        if (c3 != c2 && c3 != b3)
            result.c3 = blend;
    } else if (falling < rising) {
        const CornerBlend blend = rising > falling * config.dominantRatio ? CornerBlendDominant : CornerBlendNormal;
        if (c2 != b2 && c2 != c3)
            result.c2 = blend;
        if (b3 != b2 && b3 != c3)
            result.b3 = blend;
    }
    return result;
}

// Cell k (row-major, 0 = A1 .. 8 = C3) of the 3x3 neighbourhood that role
// cell `role` reads under rotation r: each quarter turn takes (i, j) to
// (2 - j, i).
constexpr int rotatedRole(int r, int role)
{
    int i = role / 3, j = role % 3;
    for (int k = 0; k < r; k++) {
        const int ni = 2 - j;
        j = i;
        i = ni;
    }
    return i * 3 + j;
}

constexpr CornerBlend cornerAt(CornerBlendByte b, int shift) { return static_cast<CornerBlend>((b >> shift) & 3); }

// One corner of one pixel (the bottom-right corner in rotation 0).
template <int N, int R, class Distance>
[[gnu::always_inline]] inline void blendPixelCorner(const uint32_t (&k)[9], CornerBlendByte info, Distance &d,
                                                    const XBRZConfig &config, OutputBlock block)
{
    const CornerBlendByte blend = static_cast<CornerBlendByte>((info << (2 * R)) | (info >> (8 - 2 * R)));
    if (cornerAt(blend, 4) == CornerBlendNone)
        return;
    const uint32_t a2 = k[rotatedRole(R, 1)], a3 = k[rotatedRole(R, 2)];
    const uint32_t b1 = k[rotatedRole(R, 3)], b2 = k[rotatedRole(R, 4)], b3 = k[rotatedRole(R, 5)];
    const uint32_t c1 = k[rotatedRole(R, 6)], c2 = k[rotatedRole(R, 7)], c3 = k[rotatedRole(R, 8)];
    const auto eq = [&](uint32_t p, uint32_t q) { return d(p, q) < config.sameColourTolerance; };

    bool lineBlend;
    if (cornerAt(blend, 4) == CornerBlendDominant)
        lineBlend = true;
    else if (cornerAt(blend, 2) != CornerBlendNone && !eq(b2, c1))
        lineBlend = false;  // the neighbouring corner is blended against another colour
    else if (cornerAt(blend, 6) != CornerBlendNone && !eq(b2, a3))
        lineBlend = false;
    else if (!eq(b2, c3) && eq(c1, c2) && eq(c2, c3) && eq(c3, b3) && eq(b3, a3))
        lineBlend = false;  // an L of one colour around B2: no line through it
    else
        lineBlend = true;

    const uint32_t colour = d(b2, b3) <= d(b2, c2) ? b3 : c2;
    BlendPattern pattern = CornerPattern;
    if (lineBlend) {
        const double shallowDistance = d(b3, c1);
        const double steepDistance = d(c2, a3);
        const bool shallow = config.steepRatio * shallowDistance <= steepDistance && b2 != c1 && b1 != c1;
        const bool steep = config.steepRatio * steepDistance <= shallowDistance && b2 != a3 && a2 != a3;
        pattern = shallow ? (steep ? SteepAndShallowPattern : ShallowLinePattern)
                          : (steep ? SteepLinePattern : DiagonalPattern);
    }
    writeBlendPattern<N, R, typename Distance::Gradient>(pattern, block, colour);
}

template <int N, class Distance>
void xbrzKernel(const uint32_t *source, uint32_t *target, int width, int height, const XBRZConfig &config, int firstRow,
                int endRow)
{
    firstRow = std::max(firstRow, 0);
    endRow = std::min(endRow, height);
    if (firstRow >= endRow || width <= 0)
        return;
    const int rowLength = width * N;
    Distance d(config);

    // The last `width` bytes of the band's target: the corners decided so
    // far for the next row's pixels. In the band's last row the block of
    // column x only covers entries x and lower, which are read by then.
    uint8_t *const cornerBlendRow =
        reinterpret_cast<uint8_t *>(target + static_cast<long>(endRow) * rowLength * N) - width;
    std::memset(cornerBlendRow, 0, width);

    if (firstRow > 0) {
        // The decisions the row above the band hands down.
        for (int x = 0; x < width; x++) {
            const SquareCorners s = analyseCorners(Neighbourhood(source, width, height, x, firstRow - 1), d, config);
            cornerBlendRow[x] |= s.c2 << 2;
            if (x + 1 < width)
                cornerBlendRow[x + 1] |= s.c3;
        }
    }

    for (int y = firstRow; y < endRow; y++) {
        uint32_t *blockRow = target + static_cast<long>(y) * N * rowLength;
        CornerBlendByte carry = 0;
        for (int x = 0; x < width; x++) {
            const Neighbourhood n(source, width, height, x, y);
            const SquareCorners s = analyseCorners(n, d, config);
            const CornerBlendByte info = cornerBlendRow[x] | (s.b2 << 4);
            carry |= s.c2 << 2;
            cornerBlendRow[x] = carry;
            if (x + 1 < width)
                cornerBlendRow[x + 1] |= s.b3 << 6;

            const uint32_t pixel = n.rowB[x];
            const OutputBlock block{blockRow + x * N, rowLength};
            for (int i = 0; i < N; i++)
                std::fill_n(block.topLeft + i * rowLength, N, pixel);
            if (info != 0) {
                const uint32_t k[9] = {n.rowA[n.x1], n.rowA[n.x2], n.rowA[n.x3], n.rowB[n.x1], pixel,
                                       n.rowB[n.x3], n.rowC[n.x1], n.rowC[n.x2], n.rowC[n.x3]};
                blendPixelCorner<N, 0>(k, info, d, config, block);
                blendPixelCorner<N, 1>(k, info, d, config, block);
                blendPixelCorner<N, 2>(k, info, d, config, block);
                blendPixelCorner<N, 3>(k, info, d, config, block);
            }
            carry = s.c3;
        }
    }
}

using Kernel = void (*)(const uint32_t *, uint32_t *, int, int, const XBRZConfig &, int, int);

template <class Distance>
constexpr Kernel kKernelsOf[5] = {xbrzKernel<2, Distance>, xbrzKernel<3, Distance>, xbrzKernel<4, Distance>,
                                  xbrzKernel<5, Distance>, xbrzKernel<6, Distance>};

// [format][factor - 2]
constexpr const Kernel *kKernels[3] = {kKernelsOf<TabledRgb>, kKernelsOf<TabledAlpha>, kKernelsOf<DirectAlpha>};

bool servedFactor(size_t factor) { return factor - kXbrzMinFactor <= size_t(kXbrzMaxFactor - kXbrzMinFactor); }

template <int R, class Gradient>
void writeRotated(int factor, BlendPattern pattern, OutputBlock block, uint32_t c)
{
    switch (factor) {
    case 2: writeBlendPattern<2, R, Gradient>(pattern, block, c); break;
    case 3: writeBlendPattern<3, R, Gradient>(pattern, block, c); break;
    case 4: writeBlendPattern<4, R, Gradient>(pattern, block, c); break;
    case 5: writeBlendPattern<5, R, Gradient>(pattern, block, c); break;
    case 6: writeBlendPattern<6, R, Gradient>(pattern, block, c); break;
    default: break;
    }
}

template <class Gradient>
void writeWith(int factor, int rotation, BlendPattern pattern, OutputBlock block, uint32_t c)
{
    switch (rotation) {
    case 0: writeRotated<0, Gradient>(factor, pattern, block, c); break;
    case 1: writeRotated<1, Gradient>(factor, pattern, block, c); break;
    case 2: writeRotated<2, Gradient>(factor, pattern, block, c); break;
    case 3: writeRotated<3, Gradient>(factor, pattern, block, c); break;
    default: break;
    }
}

}  // namespace

void xbrzScale(size_t factor, const uint32_t *source, uint32_t *target, int width, int height, XBRZColourFormat format,
               const XBRZConfig &config, int firstRow, int endRow)
{
    if (static_cast<uint32_t>(format) > XBRZColourAlphaDirect || !servedFactor(factor))
        return;
    kKernels[format][factor - kXbrzMinFactor](source, target, width, height, config, firstRow, endRow);
}

void xbrzScaleRgbUntabled(size_t factor, const uint32_t *source, uint32_t *target, int width, int height,
                          const XBRZConfig &config, int firstRow, int endRow)
{
    if (servedFactor(factor))
        kKernelsOf<UntabledRgb>[factor - kXbrzMinFactor](source, target, width, height, config, firstRow, endRow);
}

void writeBlendPattern(int factor, int rotation, BlendPattern pattern, uint32_t c, OutputBlock block,
                       XBRZColourFormat format)
{
    if (format == XBRZColourRGB)
        writeWith<GradientRgb>(factor, rotation, pattern, block, c);
    else
        writeWith<GradientAlpha>(factor, rotation, pattern, block, c);
}
