// Scanlines, the simple scalers, EPX and sharp bilinear on small pictures
// with known outputs, and what every table filter promises: it writes its
// whole output area, nothing beside it, and reads only the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "classic_scalers.h"
#include "filter_fixture.h"

namespace {

constexpr uint16_t W = 0xFFFF, K = 0x0000, RED = 0xF800, BLUE = 0x001F;

using Row = std::vector<uint16_t>;

TEST(ScanlinesTest, EveryOtherLineIsADarkenedCopy)
{
    // White, black, 1 in every channel, the darkest values that stay, red.
    const Row source = {0xFFFF, 0x0000, 0x0821, 0x18E3, 0xF800, 0x8410};
    Picture picture(6, 2, 0);
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 6; x++)
            picture.at(x, y) = source[x];
    const Output out = RunFilter(filterScanlines, picture, 1, 2);
    const Row dark = {0x8C71, 0x0000, 0x0821, 0x18E3, 0x8800, 0x4208};
    for (int y : {0, 2})
        EXPECT_EQ(out.row(y), source);
    for (int y : {1, 3})
        EXPECT_EQ(out.row(y), dark);
}

TEST(SimpleScalerTest, EveryPixelBecomesAnNxNBlock)
{
    const struct {
        FilterFunction filter;
        int n;
    } cases[] = {{filterSimple2x, 2}, {filterSimple3x, 3}, {filterSimple4x, 4}};
    const Picture picture = {{RED, BLUE, W}, {K, 0x1234, RED}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.n);
        const Output out = RunFilter(c.filter, picture, c.n, c.n);
        for (int y = 0; y < out.height; y++)
            for (int x = 0; x < out.width; x++)
                ASSERT_EQ(out.at(x, y), Picture(picture).at(x / c.n, y / c.n)) << x << "," << y;
    }
}

TEST(EPXTest, CornersTakeTheColourOfMatchingNeighbours)
{
    const Output two = RunFilter(filterEPX, Picture{{K, W}, {W, W}}, 2, 2);
    EXPECT_EQ(two.row(0), (Row{K, K, W, W}));
    EXPECT_EQ(two.row(1), (Row{K, W, W, W}));
    EXPECT_EQ(two.row(2), (Row{W, W, W, W}));
    EXPECT_EQ(two.row(3), (Row{W, W, W, W}));

    const Output diagonal = RunFilter(filterEPX, Picture{{W, K, K}, {K, W, K}, {K, K, W}}, 2, 2);
    const Row expected[6] = {{W, W, K, K, K, K}, {W, K, W, K, K, K}, {K, W, W, W, K, K},
                             {K, K, W, W, W, K}, {K, K, K, W, K, W}, {K, K, K, K, W, W}};
    for (int y = 0; y < 6; y++)
        EXPECT_EQ(diagonal.row(y), expected[y]) << "row " << y;
}

TEST(EPXTest, CheckerboardStaysBlocksButAtItsCorners)
{
    Picture picture(4, 3, 0);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 4; x++)
            picture.at(x, y) = (x + y) % 2 ? BLUE : RED;
    const Output out = RunFilter(filterEPX, picture, 2, 2);
    for (int y = 0; y < out.height; y++)
        for (int x = 0; x < out.width; x++) {
            const int sx = x / 2, sy = y / 2;
            uint16_t expected = picture.at(sx, sy);
            // A corner pixel's one inward-facing output pixel.
            const bool cornerX = sx == 0 || sx == 3, cornerY = sy == 0 || sy == 2;
            const bool inward = (x % 2 == (sx == 0)) && (y % 2 == (sy == 0));
            if (cornerX && cornerY && inward)
                expected = expected == RED ? BLUE : RED;
            EXPECT_EQ(out.at(x, y), expected) << x << "," << y;
        }
}

TEST(SharpBilinearTest, GammaTables)
{
    const SharpBilinearTables &t = sharpBilinearTables();
    const uint8_t first5[] = {0, 1, 3, 6, 9, 13, 18, 23}, last5[] = {196, 207, 219, 231, 244};
    EXPECT_TRUE(std::equal(first5, first5 + 8, t.linearFrom5Bit));
    EXPECT_TRUE(std::equal(last5, last5 + 5, t.linearFrom5Bit + 27));
    EXPECT_EQ(t.linearFrom6Bit[0], 0);
    EXPECT_EQ(t.linearFrom6Bit[1], 0);
    EXPECT_EQ(t.linearFrom6Bit[63], 250);
    const uint8_t firstShown[] = {0, 8, 12, 16, 19};
    EXPECT_TRUE(std::equal(firstShown, firstShown + 5, t.displayFromLinear));
    EXPECT_EQ(t.displayFromLinear[244], 248);
    EXPECT_EQ(t.displayFromLinear[250], 252);
    EXPECT_EQ(t.displayFromLinear[255], 255);
}

TEST(SharpBilinearTest, FlatAreasKeepTheirColourButForRoundTripSteps)
{
    const struct {
        uint16_t in, out;
    } cases[] = {{0xFFFF, 0xFFFF}, {0x0000, 0x0000}, {0x8410, 0x8410}, {0x07E0, 0x07E0},
                 {0x0020, 0x0000}, {0x5AEB, 0x52EA}, {0x5800, 0x5000}};
    for (const auto &c : cases) {
        const Output out = RunFilter(filterSharpBilinear4x, Picture(3, 2, c.in), 4, 4);
        for (uint16_t p : out.pixels)
            ASSERT_EQ(p, c.out) << std::hex << c.in;
    }
}

TEST(SharpBilinearTest, TwoByTwoPictures)
{
    // Every output row; the second block repeats the first because the last
    // column uses the square of the column before it.
    const Output grey = RunFilter(filterSharpBilinear4x, Picture{{W, K}, {W, K}}, 4, 4);
    const Output colour = RunFilter(filterSharpBilinear4x, Picture{{RED, BLUE}, {RED, BLUE}}, 4, 4);
    const Row greyRow = {0xFFFF, 0xDF1B, 0xA514, 0x4A69, 0xFFFF, 0xDF1B, 0xA514, 0x4A69};
    const Row colourRow = {0xF800, 0xD809, 0xA014, 0x481B, 0xF800, 0xD809, 0xA014, 0x481B};
    ASSERT_EQ(grey.height, 8);
    for (int y = 0; y < 8; y++) {
        EXPECT_EQ(grey.row(y), greyRow) << "row " << y;
        EXPECT_EQ(colour.row(y), colourRow) << "row " << y;
    }
    // Turned on its side: the same steps down every column.
    const Output down = RunFilter(filterSharpBilinear4x, Picture{{W, W}, {K, K}}, 4, 4);
    for (int y = 0; y < 8; y++)
        EXPECT_EQ(down.row(y), Row(8, greyRow[y])) << "row " << y;
}

// Channel by channel as written down: the S-curve weights across, then down,
// on linearised values, brought back and truncated to RGB565.
uint16_t SharpBilinearPixel(const Picture &p, int ox, int oy)
{
    static const int w0[4] = {256, 216, 128, 40}, w1[4] = {0, 40, 128, 216};
    const SharpBilinearTables &t = sharpBilinearTables();
    const int x = ox / 4, y = oy / 4, j = ox % 4, k = oy % 4;
    const int x0 = std::min(x, p.width - 2), y0 = std::min(y, p.height - 2);
    Picture &q = const_cast<Picture &>(p);
    const uint16_t a = q.at(x0, y0), b = q.at(x0 + 1, y0), c = q.at(x0, y0 + 1), d = q.at(x0 + 1, y0 + 1);
    int shown[3];
    const int shifts[3] = {11, 5, 0}, masks[3] = {31, 63, 31};
    for (int ch = 0; ch < 3; ch++) {
        auto lin = [&](uint16_t v) {
            const int bits = (v >> shifts[ch]) & masks[ch];
            return ch == 1 ? t.linearFrom6Bit[bits] : t.linearFrom5Bit[bits];
        };
        const int top = (lin(a) * w0[j] + lin(b) * w1[j] + 128) >> 8;
        const int bottom = (lin(c) * w0[j] + lin(d) * w1[j] + 128) >> 8;
        shown[ch] = t.displayFromLinear[std::min((top * w0[k] + bottom * w1[k] + 128) >> 8, 255)];
    }
    return static_cast<uint16_t>(((shown[0] & 0xF8) << 8) | ((shown[1] & 0xFC) << 3) | (shown[2] >> 3));
}

TEST(SharpBilinearTest, EveryPixelOfAMixedPicture)
{
    // Random colours with runs of repeated squares.
    std::mt19937 rng(7);
    Picture picture(9, 5, 0);
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 9; x++)
            picture.at(x, y) = x < 3 && y < 2 ? 0x5AEB : static_cast<uint16_t>(rng());
    const Output out = RunFilter(filterSharpBilinear4x, picture, 4, 4);
    for (int y = 0; y < out.height; y++)
        for (int x = 0; x < out.width; x++)
            ASSERT_EQ(out.at(x, y), SharpBilinearPixel(picture, x, y)) << x << "," << y;
}

// Each table filter on pictures without any memory around them (a read past
// them fails under the address sanitizer), into an output whose rows have a
// gap after them: two runs over different fillings agree on the whole output
// area and leave every byte beside it as it was.
TEST(TableFilterTest, WritesExactlyItsOutputAndReadsOnlyThePicture)
{
    std::mt19937 rng(54);
    for (int index = 1; index < kFilterCount; index++) {
        const FilterTableEntry &row = filterTable[index];
        if (!row.function)
            continue;
        for (auto [w, h] : {std::pair{7, 5}, {3, 2}, {2, 2}, {1, 1}, {0, 4}, {4, 0}}) {
            SCOPED_TRACE(std::string(row.name) + " " + std::to_string(w) + "x" + std::to_string(h));
            std::vector<uint16_t> source(std::max(w * h, 1));
            for (uint16_t &p : source)
                p = static_cast<uint16_t>(rng() % 3 * 0x5555);
            const int outWidth = w * row.xscale, outHeight = h * row.yscale, outRow = outWidth + 3;
            std::vector<uint16_t> first((outHeight + 1) * outRow, 0xAAAA), second((outHeight + 1) * outRow, 0x5555);
            row.function(source.data(), w * 2, first.data(), outRow * 2, w, h);
            row.function(source.data(), w * 2, second.data(), outRow * 2, w, h);
            for (int y = 0; y <= outHeight; y++)
                for (int x = 0; x < outRow; x++) {
                    const size_t i = static_cast<size_t>(y) * outRow + x;
                    if (y < outHeight && x < outWidth)
                        ASSERT_EQ(first[i], second[i]) << "not written at " << x << "," << y;
                    else
                        ASSERT_TRUE(first[i] == 0xAAAA && second[i] == 0x5555) << "written at " << x << "," << y;
                }
        }
    }
}

}  // namespace
