// The xBRZ blend patterns: the two gradients, the cells and weights of every
// pattern against the geometry they stand for, and the specialised writers
// of every factor, pattern and rotation against the lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "xbrz_internal.h"

namespace {

uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

TEST(XbrzGradientTest, RgbRoundsEachChannelDown)
{
    const struct {
        uint32_t a, b, result;
    } cases[] = {{1, 4, 63},     {3, 4, 191},   {1, 2, 127},    {1, 3, 85},     {2, 3, 170},    {5, 6, 212},
                 {1, 8, 31},     {7, 8, 223},   {21, 100, 53},  {45, 100, 114}, {68, 100, 173}, {9, 100, 22},
                 {86, 100, 219}, {23, 100, 58}, {97, 100, 247}, {42, 100, 107}, {6, 100, 15}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << "/" << c.b);
        // Each channel on its own, and all three at once; the top bytes of
        // both pixels never reach the result.
        EXPECT_EQ(mixColourRgb(0, 0xFF, c.a, c.b), c.result);
        EXPECT_EQ(mixColourRgb(0, 0xFF00, c.a, c.b), c.result << 8);
        EXPECT_EQ(mixColourRgb(0xAB000000, 0xCDFF0000, c.a, c.b), c.result << 16);
        const uint32_t rest = 255 * (c.b - c.a) / c.b;  // the pixel's share, also rounded down
        EXPECT_EQ(mixColourRgb(0xFFFFFFFF, 0x7F000000, c.a, c.b), Argb(0, rest, rest, rest));
    }
    // Both ways of writing a weight give one result.
    for (uint32_t p : {0x00123456u, 0xFF00FF00u, 0x0080FF7Fu})
        for (uint32_t c : {0x00FFFFFFu, 0x00010203u, 0x00FE00FDu}) {
            EXPECT_EQ(mixColourRgb(p, c, 68, 100), mixColourRgb(p, c, 17, 25));
            EXPECT_EQ(mixColourAlpha(p | 0x80000000, c | 0x40000000, 68, 100),
                      mixColourAlpha(p | 0x80000000, c | 0x40000000, 17, 25));
            EXPECT_EQ(mixColourAlpha(p, c | 0x40000000, 2, 4), mixColourAlpha(p, c | 0x40000000, 1, 2));
        }
}

TEST(XbrzGradientTest, AlphaWeighsColoursByTheirAlpha)
{
    const struct {
        uint32_t pixel, colour, a, b, result;
    } cases[] = {
        // A transparent pixel gives no colour; the alpha scales with the weight.
        {Argb(0, 255, 0, 0), Argb(255, 0, 0, 255), 1, 4, Argb(63, 0, 0, 255)},
        {Argb(0, 255, 0, 0), Argb(255, 0, 0, 255), 3, 4, Argb(191, 0, 0, 255)},
        // A transparent colour only lowers the pixel's alpha.
        {Argb(255, 0, 0, 0), Argb(0, 255, 255, 255), 1, 4, Argb(191, 0, 0, 0)},
        {Argb(255, 0, 0, 0), Argb(128, 255, 255, 255), 1, 2, Argb(191, 85, 85, 85)},
        // Both transparent: all 32 bits 0.
        {Argb(0, 171, 205, 239), Argb(0, 18, 52, 86), 1, 2, 0},
        {Argb(255, 10, 20, 30), Argb(255, 110, 220, 130), 1, 2, Argb(255, 60, 120, 80)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(mixColourAlpha(c.pixel, c.colour, c.a, c.b), c.result) << std::hex << c.pixel << " " << c.colour;
}

// The weights of one pattern as a map from cell to weight.
std::map<std::pair<int, int>, double> Weights(int n, BlendPattern pattern)
{
    std::map<std::pair<int, int>, double> weights;
    const PatternCells &list = kBlendPatterns[n - 2][pattern];
    for (int k = 0; k < list.count; k++) {
        const PatternCell &cell = list.cells[k];
        EXPECT_TRUE(cell.a > 0 && cell.a <= cell.b);
        EXPECT_TRUE(weights.emplace(std::make_pair(cell.row, cell.col), double(cell.a) / cell.b).second)
            << "cell listed twice";
    }
    for (int k = list.count; k < 16; k++)
        EXPECT_EQ(list.cells[k].b, 0) << "cell past the count";
    return weights;
}

// Area of the part of cell (row, col) (unit square, y going down) that lies
// inside the convex polygon, by clipping it against the cell's four edges.
double AreaInCell(std::vector<std::pair<double, double>> polygon, int row, int col)
{
    const auto clip = [&](auto inside, auto cross) {
        std::vector<std::pair<double, double>> out;
        for (size_t i = 0; i < polygon.size(); i++) {
            const auto p = polygon[i], q = polygon[(i + 1) % polygon.size()];
            if (inside(p))
                out.push_back(p);
            if (inside(p) != inside(q))
                out.push_back(cross(p, q));
        }
        polygon = out;
    };
    const auto atX = [](double x) {
        return [x](auto p, auto q) {
            return std::make_pair(x, p.second + (q.second - p.second) * (x - p.first) / (q.first - p.first));
        };
    };
    const auto atY = [](double y) {
        return [y](auto p, auto q) {
            return std::make_pair(p.first + (q.first - p.first) * (y - p.second) / (q.second - p.second), y);
        };
    };
    clip([&](auto p) { return p.first >= col; }, atX(col));
    clip([&](auto p) { return p.first <= col + 1; }, atX(col + 1));
    clip([&](auto p) { return p.second >= row; }, atY(row));
    clip([&](auto p) { return p.second <= row + 1; }, atY(row + 1));
    double area = 0;
    for (size_t i = 0; i < polygon.size(); i++) {
        const auto p = polygon[i], q = polygon[(i + 1) % polygon.size()];
        area += p.first * q.second - q.first * p.second;
    }
    return std::abs(area) / 2;
}

void ExpectAreaShares(int n, BlendPattern pattern, const std::vector<std::pair<double, double>> &region)
{
    const auto weights = Weights(n, pattern);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            const double share = AreaInCell(region, i, j);
            const auto found = weights.find({i, j});
            EXPECT_NEAR(found == weights.end() ? 0.0 : found->second, share, 1e-12)
                << "factor " << n << " pattern " << pattern << " cell " << i << "," << j;
        }
}

TEST(XbrzPatternTableTest, WeightsAreTheAreaSharesOfTheLines)
{
    for (int n = 2; n <= 6; n++) {
        const double h = n / 2.0;
        // Points are (x, y), y going down; the corner blended is (n, n).
        ExpectAreaShares(n, ShallowLinePattern, {{0, double(n)}, {double(n), h}, {double(n), double(n)}});
        ExpectAreaShares(n, SteepLinePattern, {{double(n), 0}, {double(n), double(n)}, {h, double(n)}});
        ExpectAreaShares(n, DiagonalPattern, {{h, double(n)}, {double(n), h}, {double(n), double(n)}});
    }
}

TEST(XbrzPatternTableTest, MirrorsCrossingsAndCorners)
{
    const auto mirrored = [](std::map<std::pair<int, int>, double> weights) {
        std::map<std::pair<int, int>, double> out;
        for (const auto &[cell, weight] : weights)
            out[{cell.second, cell.first}] = weight;
        return out;
    };
    // The cell holding the crossing point of the two lines, where they do
    // not meet on cell corners.
    const std::map<int, std::pair<int, double>> crossings = {{2, {1, 5.0 / 6}}, {4, {2, 1.0 / 3}}, {5, {3, 2.0 / 3}}};
    const double cornerShares[5][3] = {
        {0.21, 0, 0}, {0.45, 0, 0}, {0.68, 0.09, 0}, {0.86, 0.23, 0}, {0.97, 0.42, 0.06}};
    for (int n = 2; n <= 6; n++) {
        SCOPED_TRACE(n);
        const auto shallow = Weights(n, ShallowLinePattern);
        EXPECT_EQ(Weights(n, SteepLinePattern), mirrored(shallow));
        for (BlendPattern p : {SteepAndShallowPattern, DiagonalPattern, CornerPattern})
            EXPECT_EQ(Weights(n, p), mirrored(Weights(n, p))) << p;

        auto both = shallow;
        for (const auto &[cell, weight] : mirrored(shallow))
            both[cell] = std::max(both[cell], weight);
        if (crossings.count(n)) {
            const auto [k, weight] = crossings.at(n);
            both[{k, k}] = weight;
        }
        EXPECT_EQ(Weights(n, SteepAndShallowPattern), both);

        std::map<std::pair<int, int>, double> corner = {{{n - 1, n - 1}, cornerShares[n - 2][0]}};
        for (int step = 1; step <= 2; step++)
            if (cornerShares[n - 2][step] > 0) {
                corner[{n - 1 - step, n - 1}] = cornerShares[n - 2][step];
                corner[{n - 1, n - 1 - step}] = cornerShares[n - 2][step];
            }
        EXPECT_EQ(Weights(n, CornerPattern), corner);

        for (int p = 0; p < kBlendPatternCount; p++) {
            const auto weights = Weights(n, static_cast<BlendPattern>(p));
            for (const auto &[cell, weight] : weights)
                EXPECT_LE(weight, weights.at({n - 1, n - 1})) << p;
        }
    }
}

// A block inside a wider image, so that a wrong row length or a cell
// outside the block shows.
struct BlockImage {
    static constexpr int kRowLength = 15;
    std::vector<uint32_t> pixels = std::vector<uint32_t>(kRowLength * 10);
    BlockImage()
    {
        for (size_t k = 0; k < pixels.size(); k++)
            pixels[k] = static_cast<uint32_t>(0xC0000000u | (k * 0x010203u & 0xFFFFFF));
    }
    OutputBlock block() { return {pixels.data() + 2 * kRowLength + 3, kRowLength}; }
    uint32_t &at(int i, int j) { return pixels[(2 + i) * kRowLength + 3 + j]; }
};

TEST(XbrzPatternWriteTest, EveryCombinationWritesItsRotatedCells)
{
    const uint32_t colour = 0x8C3F90E1;
    for (XBRZColourFormat format : {XBRZColourRGB, XBRZColourAlpha})
        for (int n = 2; n <= 6; n++)
            for (int r = 0; r < 4; r++)
                for (int p = 0; p < kBlendPatternCount; p++) {
                    SCOPED_TRACE(testing::Message()
                                 << "format " << format << " factor " << n << " rotation " << r << " pattern " << p);
                    BlockImage image;
                    BlockImage expected;
                    const PatternCells &list = kBlendPatterns[n - 2][p];
                    for (int k = 0; k < list.count; k++) {
                        const PatternCell c = list.cells[k];
                        // The rotations as the corners they carry the cell to.
                        const int i = r == 0 ? c.row : r == 1 ? n - 1 - c.col : r == 2 ? n - 1 - c.row : c.col;
                        const int j = r == 0 ? c.col : r == 1 ? c.row : r == 2 ? n - 1 - c.col : n - 1 - c.row;
                        uint32_t &cell = expected.at(i, j);
                        cell = c.a == c.b                ? colour
                               : format == XBRZColourRGB ? mixColourRgb(cell, colour, c.a, c.b)
                                                         : mixColourAlpha(cell, colour, c.a, c.b);
                    }
                    writeBlendPattern(n, r, static_cast<BlendPattern>(p), colour, image.block(), format);
                    ASSERT_EQ(image.pixels, expected.pixels);
                }
}

TEST(XbrzPatternWriteTest, WorkedExamples)
{
    // Factor 4, shallow line turned to the top-right corner.
    {
        BlockImage image;
        const BlockImage before;
        writeBlendPattern(4, 1, ShallowLinePattern, 0x00FFFFFF, image.block(), XBRZColourRGB);
        EXPECT_EQ(image.at(0, 3), 0x00FFFFFFu);
        EXPECT_EQ(image.at(1, 3), 0x00FFFFFFu);
        EXPECT_EQ(image.at(0, 2), mixColourRgb(before.pixels[2 * 15 + 5], 0xFFFFFF, 3, 4));
        EXPECT_EQ(image.at(3, 3), mixColourRgb(before.pixels[5 * 15 + 6], 0xFFFFFF, 1, 4));
        EXPECT_EQ(image.at(3, 0), before.pixels[5 * 15 + 3]);
    }
    // Factor 4 corner of white over red: 173 and 22 hundredths, the alpha
    // formats keeping alpha 255, the RGB one clearing the top byte.
    for (XBRZColourFormat format : {XBRZColourRGB, XBRZColourAlpha, XBRZColourAlphaDirect}) {
        std::vector<uint32_t> block(16, Argb(255, 255, 0, 0));
        writeBlendPattern(4, 0, CornerPattern, 0xFFFFFFFF, {block.data(), 4}, format);
        const uint32_t top = format == XBRZColourRGB ? 0 : 255;
        EXPECT_EQ(block[15], Argb(top, 255, 173, 173)) << format;
        EXPECT_EQ(block[11], Argb(top, 255, 22, 22)) << format;
        EXPECT_EQ(block[14], Argb(top, 255, 22, 22)) << format;
        EXPECT_EQ(std::count(block.begin(), block.end(), Argb(255, 255, 0, 0)), 13) << format;
    }
    // A weight-1 cell is stored, never mixed: two transparent pixels.
    {
        std::vector<uint32_t> block(16, Argb(0, 171, 205, 239));
        writeBlendPattern(4, 0, DiagonalPattern, Argb(0, 18, 52, 86), {block.data(), 4}, XBRZColourAlpha);
        EXPECT_EQ(block[15], Argb(0, 18, 52, 86));
        EXPECT_EQ(block[11], 0u);
        EXPECT_EQ(block[14], 0u);
        EXPECT_EQ(block[10], Argb(0, 171, 205, 239));
    }
}

}  // namespace
