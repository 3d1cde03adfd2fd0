// HQ2x/HQ3x/HQ4x: the colour comparison, the corner-class grid, fixed
// pictures with known blends, and the symmetries a correct rule set has.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "hq_scalers.h"

namespace {

using Scaler = void (*)(const uint16_t *, int, uint16_t *, int, int, int);

struct ScaleCase {
    int scale;
    Scaler scaler;
};
const ScaleCase scales[] = {{2, filterHQ2x}, {3, filterHQ3x}, {4, filterHQ4x}};

constexpr uint16_t red = 0xF800, green = 0x07E0, blue = 0x001F;

struct Picture {
    int width = 0, height = 0;
    std::vector<uint16_t> pixels;
    Picture(int w, int h, uint16_t fill = 0) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}
    uint16_t &at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    uint16_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    bool operator==(const Picture &other) const = default;
};

// Runs a scaler with a source pitch wider than the picture, so a scaler that
// confused pixels with bytes or ignored the pitch shows.
Picture scaled(const ScaleCase &sc, const Picture &in)
{
    const int srcStride = in.width + 3;
    std::vector<uint16_t> src(static_cast<size_t>(srcStride) * in.height, 0x1234);
    for (int y = 0; y < in.height; y++)
        std::copy_n(&in.pixels[static_cast<size_t>(y) * in.width], in.width, &src[static_cast<size_t>(y) * srcStride]);
    Picture out(in.width * sc.scale, in.height * sc.scale);
    sc.scaler(src.data(), srcStride * 2, out.pixels.data(), out.width * 2, in.width, in.height);
    return out;
}

Picture transposed(const Picture &in)
{
    Picture out(in.height, in.width);
    for (int y = 0; y < in.height; y++)
        for (int x = 0; x < in.width; x++)
            out.at(y, x) = in.at(x, y);
    return out;
}

Picture mirrored(const Picture &in)
{
    Picture out(in.width, in.height);
    for (int y = 0; y < in.height; y++)
        for (int x = 0; x < in.width; x++)
            out.at(in.width - 1 - x, y) = in.at(x, y);
    return out;
}

int yOf(uint16_t c) { return hqYuv(c) >> 16; }
int uOf(uint16_t c) { return (hqYuv(c) >> 8) & 0xFF; }
int vOf(uint16_t c) { return hqYuv(c) & 0xFF; }

TEST(HqColours, YuvRangesOverAllCodes)
{
    int minY = 255, maxY = 0, minU = 255, maxU = 0, minV = 255, maxV = 0;
    for (int c = 0; c < 65536; c++) {
        ASSERT_EQ(hqYuv(c) >> 24, 0u);
        minY = std::min(minY, yOf(c)), maxY = std::max(maxY, yOf(c));
        minU = std::min(minU, uOf(c)), maxU = std::max(maxU, uOf(c));
        minV = std::min(minV, vOf(c)), maxV = std::max(maxV, vOf(c));
    }
    EXPECT_EQ(minY, 0);
    EXPECT_EQ(maxY, 253);
    EXPECT_EQ(minU, 68);
    EXPECT_EQ(maxU, 205);
    EXPECT_EQ(minV, 80);
    EXPECT_EQ(maxV, 239);
}

TEST(HqColours, TopGreenBitAloneDiffersFromBlack)
{
    EXPECT_EQ(vOf(0x0000), 160);
    EXPECT_EQ(vOf(0x0400), 200);
    EXPECT_TRUE(hqColoursDiffer(0x0000, 0x0400));
    EXPECT_FALSE(hqColoursDiffer(0x1234, 0x1234));
}

// For each channel, a distance on the threshold counts as the same colour and
// one more as different, whichever code comes first. The other two channels
// stay well inside their thresholds.
TEST(HqColours, ThresholdsPerChannel)
{
    std::unordered_map<uint32_t, uint16_t> codeOfYuv;
    for (int c = 0; c < 65536; c++)
        codeOfYuv.emplace(hqYuv(c), static_cast<uint16_t>(c));
    struct Case {
        int shift;  // 16 Y, 8 U, 0 V
        int distance;
        bool differ;
    };
    const Case cases[] = {{16, 48, false}, {16, 49, true}, {8, 7, false}, {8, 8, true}, {0, 6, false}, {0, 7, true}};
    for (const Case &cs : cases) {
        const int others[2] = {cs.shift == 16 ? 8 : 16, cs.shift == 0 ? 8 : 0};
        bool found = false;
        for (auto it = codeOfYuv.begin(); it != codeOfYuv.end() && !found; ++it) {
            for (int d1 = -2; d1 <= 2 && !found; d1++) {
                for (int d2 = -2; d2 <= 2 && !found; d2++) {
                    const uint32_t yuv =
                        it->first + (cs.distance << cs.shift) + d1 * (1 << others[0]) + d2 * (1 << others[1]);
                    const auto other = codeOfYuv.find(yuv);
                    if (other == codeOfYuv.end() || ((it->first >> cs.shift) & 0xFF) + cs.distance > 0xFF)
                        continue;
                    EXPECT_EQ(hqColoursDiffer(it->second, other->second), cs.differ) << cs.shift << " " << cs.distance;
                    EXPECT_EQ(hqColoursDiffer(other->second, it->second), cs.differ) << cs.shift << " " << cs.distance;
                    found = true;
                }
            }
        }
        EXPECT_TRUE(found) << "no pair of codes at distance " << cs.distance << " in the channel at bit " << cs.shift;
    }
}

int transposePattern(int p)
{
    // Bits: 0 w1, 1 w2, 2 w3, 3 w4, 4 w6, 5 w7, 6 w8, 7 w9; transposing swaps
    // w2/w4, w3/w7 and w6/w8.
    auto bit = [&](int b) { return (p >> b) & 1; };
    return bit(0) | bit(3) << 1 | bit(5) << 2 | bit(1) << 3 | bit(6) << 4 | bit(2) << 5 | bit(4) << 6 | bit(7) << 7;
}

TEST(HqCornerClasses, SizesAndTransposition)
{
    std::unordered_map<char, int> sizes;
    for (int p = 0; p < 256; p++)
        sizes[hqCornerClass(p)]++;
    const std::unordered_map<char, int> expected = {{'A', 64}, {'B', 32}, {'C', 32}, {'D', 2},  {'E', 20},
                                                    {'F', 14}, {'G', 4},  {'H', 10}, {'I', 27}, {'J', 5},
                                                    {'K', 27}, {'L', 5},  {'M', 6},  {'N', 8}};
    EXPECT_EQ(sizes, expected);

    // Transposing the window swaps w2 and w4, which turns classes B, I, J
    // into C, K, L and back; the others map onto themselves.
    auto partner = [](char c) {
        switch (c) {
        case 'B': return 'C';
        case 'C': return 'B';
        case 'I': return 'K';
        case 'K': return 'I';
        case 'J': return 'L';
        case 'L': return 'J';
        default: return c;
        }
    };
    for (int p = 0; p < 256; p++)
        EXPECT_EQ(hqCornerClass(transposePattern(p)), partner(hqCornerClass(p))) << "pattern " << p;
}

// The blocks of one source pixel in a scaled picture.
std::vector<uint16_t> block(const Picture &out, int scale, int x, int y)
{
    std::vector<uint16_t> b;
    for (int r = 0; r < scale; r++)
        for (int c = 0; c < scale; c++)
            b.push_back(out.at(scale * x + c, scale * y + r));
    return b;
}

// Corner pixels of a block get `corner`, all others `rest`.
std::vector<uint16_t> cornersAnd(int scale, uint16_t corner, uint16_t rest)
{
    std::vector<uint16_t> b(static_cast<size_t>(scale) * scale, rest);
    b[0] = b[scale - 1] = b[scale * (scale - 1)] = b[scale * scale - 1] = corner;
    return b;
}

TEST(HqScalers, LonePixelBlendsItsCornersWithTheBackground)
{
    Picture in(5, 5, blue);
    in.at(2, 2) = red;
    // HQ2x: 14:1:1 of red and two blues everywhere; HQ3x/HQ4x: 2:1:1 in the
    // corners and the pixel itself elsewhere.
    EXPECT_EQ(block(scaled(scales[0], in), 2, 2, 2), std::vector<uint16_t>(4, 0xD803));
    EXPECT_EQ(block(scaled(scales[1], in), 3, 2, 2), cornersAnd(3, 0x780F, red));
    EXPECT_EQ(block(scaled(scales[2], in), 4, 2, 2), cornersAnd(4, 0x780F, red));
}

TEST(HqScalers, DiagonalLineInHq2x)
{
    Picture in(8, 8, blue);
    for (int i = 0; i < 8; i++)
        in.at(i, i) = red;
    const Picture out = scaled(scales[0], in);
    for (int i = 1; i < 7; i++)
        EXPECT_EQ(block(out, 2, i, i), (std::vector<uint16_t>{red, 0x780F, 0x780F, red})) << "line pixel " << i;
}

// Equal neighbours, and a line along a whole row, leave nothing to blend.
TEST(HqScalers, FlatAreasAndFullRowLinesStayUnblended)
{
    struct Case {
        int width, height;
        int lineRow;  // -1: none
    };
    const Case cases[] = {{1, 1, -1}, {1, 6, -1}, {6, 1, -1}, {7, 5, -1}, {8, 5, 2}, {8, 3, 0}};
    for (const ScaleCase &sc : scales) {
        for (const Case &cs : cases) {
            Picture in(cs.width, cs.height, blue);
            for (int x = 0; cs.lineRow >= 0 && x < cs.width; x++)
                in.at(x, cs.lineRow) = red;
            const Picture out = scaled(sc, in);
            for (int y = 0; y < out.height; y++)
                for (int x = 0; x < out.width; x++)
                    ASSERT_EQ(out.at(x, y), in.at(x / sc.scale, y / sc.scale))
                        << "HQ" << sc.scale << "x " << cs.width << "x" << cs.height << " at " << x << "," << y;
        }
    }
}

// The w2/w4 test of class D: the top-left output of the centre block takes
// w1's side when w2 and w4 differ from each other and blends w2 and w4 when
// they match.
TEST(HqScalers, SecondaryTestPicksTheBlend)
{
    struct Case {
        uint16_t w2, w4;
        uint16_t expected[3];  // HQ2x, HQ3x, HQ4x
    };
    const Case cases[] = {
        {red, red, {0x780F, 0xD803, red}},  // 2:1:1, 2:7:7 (w5, w2, w4) and 1:1 (w2, w4)
        {red, green, {blue, blue, blue}},   // 3:1 and 5:3 (w5, w1), w1 being blue too
    };
    for (const Case &cs : cases) {
        Picture in(3, 3, blue);
        in.at(1, 0) = cs.w2;
        in.at(0, 1) = cs.w4;
        for (int i = 0; i < 3; i++) {
            const Picture out = scaled(scales[i], in);
            EXPECT_EQ(out.at(scales[i].scale, scales[i].scale), cs.expected[i]) << "HQ" << scales[i].scale << "x";
        }
    }
}

// A picture mostly of one background, with two pairs of colours that are
// close enough to count as the same, so that every neighbour pattern and both
// outcomes of the secondary tests turn up many times.
Picture randomPicture(int width, int height, unsigned seed)
{
    const uint16_t palette[20] = {blue,   blue, blue, blue, blue, blue,   blue,   blue,  blue,  0x001E,
                                  0x001E, red,  red,  red,  red,  0xF000, 0xF000, green, green, green};
    std::mt19937 rng(seed);
    Picture p(width, height);
    for (uint16_t &px : p.pixels)
        px = palette[rng() % std::size(palette)];
    return p;
}

// Scaling commutes with transposing and with mirroring the picture. This
// holds only when the rule tables are consistent with their own symmetries.
TEST(HqScalers, CommuteWithTranspositionAndMirroring)
{
    for (const ScaleCase &sc : scales) {
        for (unsigned seed = 1; seed <= 3; seed++) {
            const Picture in = randomPicture(67, 61, seed);
            const Picture out = scaled(sc, in);
            EXPECT_TRUE(scaled(sc, transposed(in)) == transposed(out)) << "HQ" << sc.scale << "x seed " << seed;
            EXPECT_TRUE(scaled(sc, mirrored(in)) == mirrored(out)) << "HQ" << sc.scale << "x seed " << seed;
        }
    }
}

// Exactly the output rectangle is written, and nothing at all for an empty
// source.
TEST(HqScalers, WriteOnlyTheirOutput)
{
    for (const ScaleCase &sc : scales) {
        const Picture in = randomPicture(5, 4, 9);
        const int pitch = 5 * sc.scale + 2;
        std::vector<uint16_t> out(static_cast<size_t>(pitch) * (4 * sc.scale + 1), 0xBEEF);
        sc.scaler(in.pixels.data(), 10, out.data(), pitch * 2, 5, 4);
        for (int y = 0; y < 4 * sc.scale + 1; y++)
            for (int x = 0; x < pitch; x++)
                if (y >= 4 * sc.scale || x >= 5 * sc.scale) {
                    ASSERT_EQ(out[static_cast<size_t>(y) * pitch + x], 0xBEEF) << x << "," << y;
                }

        std::vector<uint16_t> untouched(out.size(), 0xBEEF);
        for (const auto &[w, h] : {std::pair{0, 4}, {5, 0}, {-1, 4}, {5, -3}}) {
            std::fill(out.begin(), out.end(), 0xBEEF);
            sc.scaler(in.pixels.data(), 10, out.data(), pitch * 2, w, h);
            EXPECT_EQ(out, untouched) << "HQ" << sc.scale << "x " << w << "x" << h;
        }
    }
}

}  // namespace
