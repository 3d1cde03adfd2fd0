// The filter table and the dispatch: output sizes, what happens for rows
// without a filter, the names the settings show; the xBRZ glue's pixel
// words; and the in-place width changes of the high-resolution effect.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "classic_scalers.h"
#include "filter_fixture.h"
#include "resolution.h"

namespace {

// filterOutputSize gives the scaled size for each row, for example index 18 at width 256 gives 602
// by 224, and 448 rows with the scanline flag. Index 7 keeps 1024 by 956 with the flag, so the
// flag does not double every row's height.
TEST(FilterDispatchTest, OutputSizes)
{
    const struct {
        int index;
        bool scanlines;
        int width, height, outWidth, outHeight;
    } cases[] = {
        {1, false, 256, 224, 256, 448},    {2, false, 256, 224, 512, 448},   {4, false, 256, 224, 1024, 896},
        {7, true, 512, 478, 1024, 956},    {11, false, 256, 239, 1024, 956}, {16, false, 512, 478, 3072, 2868},
        {17, false, 512, 478, 2048, 1912}, {18, false, 256, 224, 602, 224},  {18, true, 256, 224, 602, 448},
        {21, false, 512, 448, 602, 448},   {19, true, 512, 448, 602, 896},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.index);
        int w = 0, h = 0;
        ASSERT_TRUE(filterOutputSize(c.index, c.scanlines, c.width, c.height, w, h));
        EXPECT_EQ(w, c.outWidth);
        EXPECT_EQ(h, c.outHeight);
    }
    // Starting at -7 shows that the rejected indexes (0, 22 and -1) leave both outputs untouched,
    // not merely that the call returns false.
    int w = -7, h = -7;
    for (int index : {0, 22, -1})
        EXPECT_FALSE(filterOutputSize(index, false, 256, 224, w, h));
    EXPECT_EQ(w, -7);
    EXPECT_EQ(h, -7);
}

// Each case checks that apply's result equals the table row's own function run through RunFilter
// at the row's scales. The output must be packed: the pitch is exactly outWidth * 2 bytes, for
// example 768 * 2 for HQ3x at 256 wide.
TEST(FilterDispatchTest, RunsTheRowsFilterIntoPackedRows)
{
    FilterState state;
    Picture frame(256, 224, 0);
    // The XOR of two strides gives neighbouring pixels that differ, so the blending filters have
    // edges to work on.
    for (int y = 0; y < 224; y++)
        for (int x = 0; x < 256; x++)
            frame.at(x, y) = static_cast<uint16_t>((x * 7) ^ (y * 13));
    const struct {
        int index, outWidth, outHeight;
    } cases[] = {{1, 256, 448}, {4, 1024, 896}, {6, 512, 448},  {17, 1024, 896},
                 {2, 512, 448}, {9, 512, 448},  {10, 768, 672}, {11, 1024, 896}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.index);
        const uint16_t *pixels = nullptr;
        int w = 0, h = 0, pitch = 0;
        ASSERT_TRUE(state.apply(c.index, false, frame.data(), frame.pitch(), 256, 224, &pixels, &w, &h, &pitch));
        EXPECT_EQ(w, c.outWidth);
        EXPECT_EQ(h, c.outHeight);
        EXPECT_EQ(pitch, c.outWidth * 2);
        const FilterTableEntry &row = filterTable[c.index];
        const Output direct = RunFilter(row.function, frame, row.xscale, row.yscale);
        // The size is multiplied by 2 because memcmp counts bytes and each pixel is 16 bits.
        EXPECT_EQ(std::memcmp(pixels, direct.pixels.data(), direct.pixels.size() * 2), 0);
    }
}

// "None", indexes outside the table and rows whose filter is not built in
// leave the results and the last output as they were; the caller shows the
// frame itself.
TEST(FilterDispatchTest, RowsWithoutAFilterWriteNothing)
{
    FilterState state;
    Picture frame(256, 224, 0x1234);
    const uint16_t *last = nullptr;
    int w = 0, h = 0, pitch = 0;
    ASSERT_TRUE(state.apply(2, false, frame.data(), frame.pitch(), 256, 224, &last, &w, &h, &pitch));
    const std::vector<uint16_t> before(last, last + w * h);
    // Indexes 12 and 16 have sizes in filterOutputSize, yet apply still returns false for them.
    for (int index : {0, 22, -1, 1000, -1000, 12, 16}) {
        SCOPED_TRACE(index);
        // The frame object's own address can never be a filter output, so any write to pixels
        // would show.
        const uint16_t *pixels = reinterpret_cast<const uint16_t *>(&frame);
        int ow = -1, oh = -2, op = -3;
        EXPECT_FALSE(state.apply(index, true, frame.data(), frame.pitch(), 256, 224, &pixels, &ow, &oh, &op));
        EXPECT_EQ(pixels, reinterpret_cast<const uint16_t *>(&frame));
        EXPECT_EQ(ow, -1);
        EXPECT_EQ(oh, -2);
        EXPECT_EQ(op, -3);
    }
    EXPECT_EQ(std::vector<uint16_t>(last, last + w * h), before);
}

TEST(FilterDispatchTest, TheTwentyTwoNames)
{
    const std::vector<const char *> &names = getFilterNames();
    ASSERT_EQ(names.size(), 22u);
    // Both calls return the same object, so the list is built once and kept.
    EXPECT_EQ(&names, &getFilterNames());
    const char *expected[] = {"None",
                              "Scanlines",
                              "Simple 2x",
                              "Simple 3x",
                              "Simple 4x",
                              "Super Eagle",
                              "2xSaI",
                              "Super 2xSaI",
                              "EPX",
                              "HQ2x",
                              "HQ3x",
                              "HQ4x",
                              "2xBRZ",
                              "3xBRZ",
                              "4xBRZ",
                              "5xBRZ",
                              "6xBRZ",
                              "SharpBilinear4x",
                              "NTSC (Composite)",
                              "NTSC (RF)",
                              "NTSC (S-Video)",
                              "NTSC (RGB)"};
    for (int i = 0; i < 22; i++)
        EXPECT_EQ(std::string(names[i]), expected[i]) << i;
}

TEST(FilterDispatchTest, XbrzPixelWordsRoundTripExactly)
{
    // Each 5- or 6-bit field moves to the top of its byte with zeros below. For 0x0821, red, green
    // and blue are each 1, which gives 0x08, 0x04 and 0x08.
    EXPECT_EQ(xbrzPixelFromRgb565(0xFFFF), 0xF8FCF8u);
    EXPECT_EQ(xbrzPixelFromRgb565(0x0821), 0x080408u);
    EXPECT_EQ(rgb565FromXbrzPixel(0xF8FCF8), 0xFFFF);
    EXPECT_EQ(rgb565FromXbrzPixel(0x080408), 0x0821);
    // The top byte and the low bits of each channel are dropped.
    EXPECT_EQ(rgb565FromXbrzPixel(0xFF0F0307), 0x0800);
    // The loop tries every one of the 65536 codes.
    for (uint32_t c = 0; c < 0x10000; c++)
        ASSERT_EQ(rgb565FromXbrzPixel(xbrzPixelFromRgb565(static_cast<uint16_t>(c))), c);
}

// Only a width of exactly 256 doubles and only exactly 512 halves, so 257 and 511 pass through
// unchanged. The height never changes. A pitch of 2048 bytes is 1024 pixels per row.
TEST(HighResolutionEffectTest, WidthRule)
{
    const struct {
        void (*change)(uint16_t *, int, int &, int &);
        int width, result;
    } cases[] = {{doubleLowResolutionWidth, 256, 512},
                 {doubleLowResolutionWidth, 257, 257},
                 {halveHighResolutionWidth, 512, 256},
                 {halveHighResolutionWidth, 511, 511}};
    std::vector<uint16_t> frame(1024 * 4, 0);
    for (const auto &c : cases) {
        int width = c.width, height = 4;
        c.change(frame.data(), 2048, width, height);
        EXPECT_EQ(width, c.result);
        EXPECT_EQ(height, 4);
    }
    // No rows: the width changes all the same.
    int width = 256, height = 0;
    doubleLowResolutionWidth(frame.data(), 2048, width, height);
    EXPECT_EQ(width, 512);
}

TEST(HighResolutionEffectTest, PixelsInPlace)
{
    // Two rows of a 512-pixel frame in 1,024-byte rows.
    std::vector<uint16_t> frame(1024, 0x5555);
    // Each triple is a left pixel, a right pixel and their expected per-channel average, rounded
    // down. For example, 0x07E0 and 0xF81F give red 31/2=15, green 63/2=31 and blue 15, which is
    // 0x7BEF. Likewise 0x001F and 0x001E give blue 61/2=30.
    const uint16_t pairs[][3] = {{0xF800, 0x0000, 0x7800},
                                 {0xFFFF, 0x0000, 0x7BEF},
                                 {0x0821, 0x0000, 0x0000},
                                 {0x001F, 0x001E, 0x001E},
                                 {0x07E0, 0xF81F, 0x7BEF}};
    for (int row = 0; row < 2; row++)
        for (int i = 0; i < 256; i++) {
            frame[row * 512 + 2 * i] = pairs[i % 5][0];
            frame[row * 512 + 2 * i + 1] = pairs[i % 5][1];
        }
    int width = 512, height = 2;
    // With a pitch of 1024 bytes, or 512 pixels, the halving writes the averages into the first
    // 256 pixels of each row.
    halveHighResolutionWidth(frame.data(), 1024, width, height);
    for (int row = 0; row < 2; row++)
        for (int i = 0; i < 256; i++)
            ASSERT_EQ(frame[row * 512 + i], pairs[i % 5][2]) << row << "," << i;
    // The right half keeps what it held.
    EXPECT_EQ(frame[256], pairs[128 % 5][0]);

    std::vector<uint16_t> low(1024, 0);
    for (int row = 0; row < 2; row++)
        for (int i = 0; i < 256; i++)
            low[row * 512 + i] = static_cast<uint16_t>(row * 1000 + i);
    width = 256;
    // Doubling repeats source pixel i into pixels 2i and 2i+1 of the same row, so position i reads
    // row*1000 + i/2.
    doubleLowResolutionWidth(low.data(), 1024, width, height);
    for (int row = 0; row < 2; row++)
        for (int i = 0; i < 512; i++)
            ASSERT_EQ(low[row * 512 + i], row * 1000 + i / 2) << row << "," << i;
}

}  // namespace
