// The xBRZ kernels through xbrzScale: what reaches the target for small
// pictures whose blends can be worked out, bands, the arguments that write
// nothing, and how the formats and settings relate.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

#include "xbrz_internal.h"

namespace {

constexpr uint32_t kMarker = 0x5A5A5A5A;

struct Image {
    int width, height;
    std::vector<uint32_t> pixels;
    Image(int w, int h, uint32_t fill) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}
    uint32_t &at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
};

Image Scale(size_t factor, const Image &source, XBRZColourFormat format = XBRZColourRGB, const XBRZConfig &config = {},
            int firstRow = 0, int endRow = INT_MAX)
{
    const int n = static_cast<int>(factor < 2 || factor > 6 ? 2 : factor);
    Image target(source.width * n, source.height * n, kMarker);
    xbrzScale(factor, source.pixels.data(), target.pixels.data(), source.width, source.height, format, config, firstRow,
              endRow);
    return target;
}

// Every source pixel as a plain n x n block.
Image Blocks(const Image &source, int n)
{
    Image target(source.width * n, source.height * n, 0);
    for (int y = 0; y < target.height; y++)
        for (int x = 0; x < target.width; x++)
            target.at(x, y) = source.pixels[static_cast<size_t>(y / n) * source.width + x / n];
    return target;
}

// Flat tiles, lines at several slopes and, for the alpha formats, some
// transparent and half-transparent areas: every kind of blend happens.
Image TestPicture(int w, int h, bool withAlpha, unsigned seed = 56)
{
    std::mt19937 rng(seed);
    uint32_t palette[6];
    for (uint32_t &c : palette)
        c = (rng() & 0xFFFFFF) | (withAlpha ? (rng() % 3) * 0x7F000000u : 0xFF000000u);
    Image image(w, h, 0);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint32_t c = palette[((x / 5) * 7 + (y / 4) * 3) % 6];
            if (x == y / 2 || x + y == w - 1 || (x - 2 * y + 100) % 17 == 0)
                c = withAlpha ? 0x00FFFFFF : 0xFFFFFFFF;
            image.at(x, y) = c;
        }
    return image;
}

constexpr XBRZColourFormat kFormats[] = {XBRZColourRGB, XBRZColourAlpha, XBRZColourAlphaDirect};

// 2 x 2 pictures at factor 2 in which only the corner of pixel (0, 0) is
// blended: it takes CornerPattern (an L of one colour forbids a line), 21/100
// of the chosen neighbour at target pixel (1, 1).
TEST(XbrzKernelTest, TwoByTwoCorners)
{
    const struct {
        const char *what;
        uint32_t topLeft, topRight, bottomLeft, bottomRight, blended;
    } cases[] = {
        {"white corner on black", 0x00FFFFFF, 0, 0, 0, 0x00C9C9C9},
        // White less grey 59 and white less grey 60 are one table entry (an
        // even difference is looked up as the odd one below it): the tie
        // takes the right neighbour, 213 where the lower one would give 214.
        {"tie takes the right neighbour", 0x00FFFFFF, 0x003B3B3B, 0x003C3C3C, 0x003C3C3C, 0x00D5D5D5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Image source(2, 2, 0);
        source.at(0, 0) = c.topLeft;
        source.at(1, 0) = c.topRight;
        source.at(0, 1) = c.bottomLeft;
        source.at(1, 1) = c.bottomRight;
        Image expected = Blocks(source, 2);
        expected.at(1, 1) = c.blended;
        EXPECT_EQ(Scale(2, source).pixels, expected.pixels);
    }
}

TEST(XbrzKernelTest, SinglePixelOnAFlatBackground)
{
    const uint32_t background = 0x00204060, dot = 0x00FFFFFF;
    Image source(5, 5, background);
    source.at(2, 2) = dot;
    for (int n = 2; n <= 6; n++) {
        SCOPED_TRACE(n);
        // Each corner of the dot takes the background as a corner pattern;
        // no neighbour's block changes.
        Image expected = Blocks(source, n);
        const PatternCells &corner = kBlendPatterns[n - 2][CornerPattern];
        for (int r = 0; r < 4; r++)
            for (int k = 0; k < corner.count; k++) {
                const PatternCell c = corner.cells[k];
                const BlockCell at = rotateCell(n, r, c.row, c.col);
                uint32_t &pixel = expected.at(2 * n + at.col, 2 * n + at.row);
                pixel = mixColourRgb(pixel, background, c.a, c.b);
            }
        EXPECT_EQ(Scale(n, source).pixels, expected.pixels);
    }
}

TEST(XbrzKernelTest, PicturesWithoutEdgesArePlainBlocks)
{
    enum Kind { Lines, Flat, Checkerboard };
    const struct {
        int width, height;
        Kind kind;
    } sizes[] = {{1, 1, Lines}, {1, 9, Lines}, {9, 1, Lines}, {6, 4, Flat}, {7, 5, Checkerboard}};
    for (const auto &size : sizes)
        for (XBRZColourFormat format : kFormats)
            for (int n = 2; n <= 6; n++) {
                SCOPED_TRACE(testing::Message()
                             << size.width << "x" << size.height << " format " << format << " factor " << n);
                // One row or column: every square meets its clamped copy. A
                // checkerboard: every square inside finds the two diagonals'
                // sums exactly equal, which decides no corner.
                Image source = size.kind == Flat ? Image(size.width, size.height, 0x7F123456)
                                                 : TestPicture(size.width, size.height, format != XBRZColourRGB);
                if (size.kind == Checkerboard)
                    for (int y = 0; y < size.height; y++)
                        for (int x = 0; x < size.width; x++)
                            source.at(x, y) = (x + y) % 2 ? 0xFF000000 : 0xFFFFFFFF;
                EXPECT_EQ(Scale(n, source, format).pixels, Blocks(source, n).pixels);
            }
}

TEST(XbrzKernelTest, BandsMakeTheWholePicture)
{
    const int w = 23, h = 17;
    for (XBRZColourFormat format : kFormats) {
        const Image source = TestPicture(w, h, format != XBRZColourRGB);
        for (int n = 2; n <= 6; n++) {
            SCOPED_TRACE(testing::Message() << "format " << format << " factor " << n);
            const Image whole = Scale(n, source, format);
            ASSERT_NE(whole.pixels, Blocks(source, n).pixels) << "the picture has blends";
            EXPECT_EQ(Scale(n, source, format, {}, -5, INT_MAX).pixels, whole.pixels);
            for (int k : {1, 2, 8, h - 1}) {
                Image two(w * n, h * n, kMarker);
                xbrzScale(n, source.pixels.data(), two.pixels.data(), w, h, format, {}, 0, k);
                xbrzScale(n, source.pixels.data(), two.pixels.data(), w, h, format, {}, k, h);
                EXPECT_EQ(two.pixels, whole.pixels) << k;
            }
            // A middle band writes its own target rows and no others.
            const Image band = Scale(n, source, format, {}, 5, 11);
            for (int y = 0; y < h * n; y++)
                for (int x = 0; x < w * n; x++)
                    ASSERT_EQ(band.pixels[y * w * n + x],
                              y >= 5 * n && y < 11 * n ? whole.pixels[y * w * n + x] : kMarker)
                        << x << "," << y;
        }
    }
}

TEST(XbrzKernelTest, ArgumentsThatWriteNothing)
{
    const Image source = TestPicture(8, 6, false);
    const Image untouched(16, 12, kMarker);
    const XBRZConfig config;
    const struct {
        size_t factor;
        int format, width, height, firstRow, endRow;
    } cases[] = {
        {0, 0, 8, 6, 0, 6},  {1, 0, 8, 6, 0, 6},   {7, 0, 8, 6, 0, 6}, {size_t(1) << 63, 0, 8, 6, 0, 6},
        {2, 3, 8, 6, 0, 6},  {2, -1, 8, 6, 0, 6},  {2, 0, 8, 6, 3, 3}, {2, 1, 8, 6, 6, INT_MAX},
        {2, 2, 8, 6, 9, 12}, {2, 0, 0, 6, 0, 6},   {2, 0, 8, 0, 0, 6}, {2, 0, -4, 6, 0, 6},
        {2, 0, 8, 6, 4, 2},  {2, 1, 8, 6, -9, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.factor << " " << c.format << " " << c.width << "x" << c.height << " ["
                                        << c.firstRow << "," << c.endRow << ")");
        Image target(16, 12, kMarker);
        xbrzScale(c.factor, source.pixels.data(), target.pixels.data(), c.width, c.height,
                  static_cast<XBRZColourFormat>(c.format), config, c.firstRow, c.endRow);
        EXPECT_EQ(target.pixels, untouched.pixels);
    }
}

TEST(XbrzKernelTest, TopByteCopiedWholeAndClearedWhenMixed)
{
    // The same picture with two top bytes: exact comparisons see them, the
    // distances do not; a mixed cell carries 0 there, a copied one its
    // pixel's byte.
    Image source = TestPicture(20, 14, false);
    Image zero = source;
    for (uint32_t &p : zero.pixels)
        p &= 0xFFFFFF;
    for (int n = 2; n <= 6; n++) {
        const Image a = Scale(n, source), b = Scale(n, zero);
        ASSERT_EQ(a.pixels.size(), b.pixels.size());
        int mixed = 0;
        for (size_t k = 0; k < a.pixels.size(); k++) {
            ASSERT_EQ(a.pixels[k] & 0xFFFFFF, b.pixels[k]) << n << " " << k;
            ASSERT_TRUE((a.pixels[k] >> 24) == 0 || (a.pixels[k] >> 24) == 0xFF);
            mixed += (a.pixels[k] >> 24) == 0;
        }
        EXPECT_GT(mixed, 0) << n;
    }
}

TEST(XbrzKernelTest, AlphaKernelOnAnOpaquePictureBlendsAsTheRgbOne)
{
    // Opaque pixels: the alpha distance is the table's, the alpha gradient
    // the plain one with alpha 255.
    const Image source = TestPicture(21, 15, false);
    for (int n = 2; n <= 6; n++) {
        const Image rgb = Scale(n, source, XBRZColourRGB), alpha = Scale(n, source, XBRZColourAlpha);
        for (size_t k = 0; k < rgb.pixels.size(); k++)
            ASSERT_EQ(alpha.pixels[k], rgb.pixels[k] | 0xFF000000) << n << " " << k;
    }
}

TEST(XbrzKernelTest, SettingsEachFormatReads)
{
    XBRZConfig heavyLuma;
    heavyLuma.lumaWeight = 3.0;
    heavyLuma.spare = ~uint64_t(0);
    XBRZConfig spareOnly;
    spareOnly.spare = 0x123456789;
    const Image opaque = TestPicture(24, 16, false), alpha = TestPicture(24, 16, true);
    for (int n : {2, 5}) {
        for (XBRZColourFormat format : kFormats) {
            const Image &source = format == XBRZColourRGB ? opaque : alpha;
            const Image plain = Scale(n, source, format);
            EXPECT_EQ(Scale(n, source, format, spareOnly).pixels, plain.pixels) << format;
            if (format == XBRZColourAlphaDirect)
                EXPECT_NE(Scale(n, source, format, heavyLuma).pixels, plain.pixels);
            else
                EXPECT_EQ(Scale(n, source, format, heavyLuma).pixels, plain.pixels) << format;
        }
        // A tolerance no distance reaches makes every colour the same.
        XBRZConfig loose;
        loose.sameColourTolerance = 1000;
        EXPECT_NE(Scale(n, opaque, XBRZColourRGB, loose).pixels, Scale(n, opaque).pixels);
    }
}

TEST(XbrzKernelTest, UntabledDistancesScaleTheSame)
{
    const Image source = TestPicture(31, 19, false, 7);
    for (int n = 2; n <= 6; n++) {
        Image untabled(31 * n, 19 * n, kMarker);
        xbrzScaleRgbUntabled(n, source.pixels.data(), untabled.pixels.data(), 31, 19, {}, 0, INT_MAX);
        EXPECT_EQ(untabled.pixels, Scale(n, source).pixels) << n;
    }
    Image target(2, 2, kMarker);
    xbrzScaleRgbUntabled(7, TestPicture(1, 1, false).pixels.data(), target.pixels.data(), 1, 1, {}, 0, 1);
    EXPECT_EQ(target.pixels, Image(2, 2, kMarker).pixels);
}

}  // namespace
