// Backdrop drawers: which pixels they fill, with which colour, in the three
// layouts and with colour math.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "bridge/core_settings.h"
#include "harness.h"
#include "ppu/colour_tables.h"
#include "ppu/graphics_state.h"
#include "ppu/ppu_state.h"
#include "render/colour_math.h"
#include "render/drawers.h"
#include "render/hires_writers.h"
#include "render/pixel_target.h"

namespace {

// Each test starts from a pass of rows 2 and 3 on a 512-pixel stride, with every depth zero
// (nothing drawn yet), a main screen of 0x5555 so that any write shows, and a sub screen that
// varies with the index, so a pixel taken from it can be told apart from the backdrop.
class BackdropTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(GFX.DepthBuffer, 0, GFX.PlaneSize);
        std::memset(GFX.SubDepthBuffer, 0, GFX.PlaneSize);
        for (uint32_t i = 0; i < GFX.PlaneSize; i++) {
            GFX.SubScreen[i] = static_cast<uint16_t>(0x1000 + i);
            GFX.Screen[i] = 0x5555;
        }
        GFX.Target = GFX.Screen;
        GFX.TargetDepth = GFX.DepthBuffer;
        GFX.LineStride = 512;
        // Only rows FirstLine to LastLine belong to the pass; the tests check that rows 1 and 4
        // stay 0x5555.
        GFX.FirstLine = 2;
        GFX.LastLine = 3;
        GFX.ClipToBlack = 0;
        GFX.FixedColour = 0x0841;
        // Entry 0 of the screen colours is the backdrop colour; the reference check below reads it
        // as t.Map[0].
        IPPU.ScreenColours[0] = kBackdrop;
        CoreSettings.BackdropOverride = 0;
    }

    // Differs from the 0x5555 fill and from the fixed colour 0x0841, so each source of a pixel is
    // visible.
    static constexpr uint16_t kBackdrop = 0x1082;
    corvid::test::Host host_;
};

TEST_F(BackdropTest, FillsOnlyUndrawnPixelsOfThePassAndSpan)
{
    // A nonzero depth marks a pixel a layer already drew: the fill must keep it and its depth of
    // 40, while every pixel it fills gets depth 1.
    GFX.DepthBuffer[2 * 512 + 50] = 40;  // a layer pixel
    // The first argument is the offset of the first pass row (row 2 times stride 512); the span is
    // left-inclusive and right-exclusive, so columns 10 to 99 are filled on rows 2 and 3.
    NormalBackdropDrawers[MathNone](2 * 512, 10, 100);
    for (uint32_t y = 1; y <= 4; y++) {
        for (uint32_t x = 0; x < 256; x++) {
            uint32_t i = y * 512 + x;
            bool filled = y >= 2 && y <= 3 && x >= 10 && x < 100 && i != 2 * 512 + 50;
            ASSERT_EQ(GFX.Screen[i], filled ? kBackdrop : 0x5555) << y << "," << x;
            ASSERT_EQ(GFX.DepthBuffer[i], filled ? 1 : (i == 2 * 512 + 50 ? 40 : 0)) << y << "," << x;
        }
    }
    // With no override and no clipping, both maps are the screen colours themselves.
    EXPECT_EQ(GFX.ColourMap, IPPU.ScreenColours);
    EXPECT_EQ(GFX.UnclippedColourMap, IPPU.ScreenColours);
}

TEST_F(BackdropTest, OverrideBeatsClipToBlack)
{
    CoreSettings.BackdropOverride = 0xF81F;
    GFX.ClipToBlack = 1;
    NormalBackdropDrawers[MathNone](2 * 512, 0, 256);
    EXPECT_EQ(GFX.Screen[2 * 512], 0xF81F);
    EXPECT_EQ(GFX.Screen[3 * 512 + 255], 0xF81F);
    // The override replaces the colour map, while the unclipped map still points at the screen
    // colours.
    EXPECT_EQ(GFX.ColourMap[0], 0xF81F);
    EXPECT_EQ(GFX.UnclippedColourMap, IPPU.ScreenColours);

    CoreSettings.BackdropOverride = 0;
    std::memset(GFX.DepthBuffer, 0, GFX.PlaneSize);
    NormalBackdropDrawers[MathNone](2 * 512, 0, 256);
    // Without the override, clipping to black writes 0 and swaps in the black map.
    EXPECT_EQ(GFX.Screen[2 * 512], 0);
    EXPECT_EQ(GFX.ColourMap, BlackColourMap);
}

TEST_F(BackdropTest, DoubleWidthSpanFillsColumnPairsTestingTheEvenOne)
{
    // Spans are in 256-wide columns: 10 to 20 covers screen columns 20 to 39, and only the even
    // column of each pair has its depth tested, so column 21 is overwritten and gets depth 1,
    // while the pair 30 and 31 is kept and column 31 keeps depth 0.
    GFX.DepthBuffer[2 * 512 + 21] = 40;  // odd column: not looked at
    GFX.DepthBuffer[2 * 512 + 30] = 40;  // even column: the pair is kept
    DoubleWidthBackdropDrawers[MathNone](2 * 512, 10, 20);
    for (uint32_t x = 0; x < 512; x++) {
        bool filled = x >= 20 && x < 40 && x != 30 && x != 31;
        EXPECT_EQ(GFX.Screen[2 * 512 + x], filled ? kBackdrop : 0x5555) << x;
        // Row 3 has no layer pixels, so all twenty columns are filled.
        EXPECT_EQ(GFX.Screen[3 * 512 + x], x >= 20 && x < 40 ? kBackdrop : 0x5555) << x;
    }
    EXPECT_EQ(GFX.DepthBuffer[2 * 512 + 21], 1);
    EXPECT_EQ(GFX.DepthBuffer[2 * 512 + 31], 0);
}

TEST_F(BackdropTest, HiresPlainShowsTheSubScreenInEvenColumns)
{
    // Each 256-wide column becomes a pair: the odd column takes the backdrop, the even one the
    // sub-screen pixel at the same index, and both get depth 1.
    HiresBackdropDrawers[MathNone](2 * 512, 0, 256);
    for (uint32_t x = 0; x < 512; x += 2) {
        uint32_t i = 2 * 512 + x;
        EXPECT_EQ(GFX.Screen[i + 1], kBackdrop) << x;
        EXPECT_EQ(GFX.Screen[i], GFX.SubScreen[i]) << x;
        EXPECT_EQ(GFX.DepthBuffer[i], 1);
        EXPECT_EQ(GFX.DepthBuffer[i + 1], 1);
    }
    EXPECT_EQ(GFX.Screen[4 * 512], 0x5555);  // the row after the pass

    std::memset(GFX.DepthBuffer, 0, GFX.PlaneSize);
    GFX.ClipToBlack = 1;
    // Depths are reset first, since the pass above left them all at 1 and would block every pixel.
    HiresBackdropDrawers[MathNone](2 * 512, 0, 256);
    for (uint32_t x = 0; x < 512; x += 2) {
        EXPECT_EQ(GFX.Screen[2 * 512 + x], 0) << x;
        EXPECT_EQ(GFX.Screen[2 * 512 + x + 1], 0) << x;  // the backdrop is clipped as well
    }
}

TEST_F(BackdropTest, MathCombinesWithTheSubScreenOrTheFixedColour)
{
    GFX.SubScreen[2 * 512 + 5] = 0x0020;
    // A sub depth like this marks a sub-screen layer pixel, so the backdrop is combined with that
    // pixel.
    GFX.SubDepthBuffer[2 * 512 + 5] = 0x20 | 4;  // a layer pixel of the sub screen
    GFX.SubScreen[2 * 512 + 6] = 0x0020;
    // Sub depth 1 is the sub backdrop, so the fixed colour 0x0841 is combined instead.
    GFX.SubDepthBuffer[2 * 512 + 6] = 1;  // the sub backdrop: the fixed colour is used
    NormalBackdropDrawers[MathAdd](2 * 512, 0, 256);
    EXPECT_EQ(GFX.Screen[2 * 512 + 5], CrvColourAdd(kBackdrop, 0x0020));
    EXPECT_EQ(GFX.Screen[2 * 512 + 6], CrvColourAdd(kBackdrop, 0x0841));
    uint16_t before = GFX.Screen[3 * 512];
    // The first fill set every depth in the pass to 1, so this subtraction finds nothing undrawn.
    NormalBackdropDrawers[MathSub](2 * 512, 0, 1);  // already drawn: unchanged
    EXPECT_EQ(GFX.Screen[3 * 512], before);
}

TEST_F(BackdropTest, EmptyPassOrSpanDrawsNothing)
{
    // FirstLine after LastLine makes an empty pass: no pixel is written, yet with clipping the
    // black map is still chosen.
    GFX.FirstLine = 4;
    GFX.LastLine = 3;
    GFX.ClipToBlack = 1;
    NormalBackdropDrawers[MathNone](4 * 512, 0, 256);
    EXPECT_EQ(GFX.Screen[4 * 512], 0x5555);
    EXPECT_EQ(GFX.ColourMap, BlackColourMap);

    GFX.FirstLine = 2;
    // A span from 7 to 7 is empty; column 14 (2 × 7) keeps its value and depth.
    HiresBackdropDrawers[MathAdd](2 * 512, 7, 7);
    EXPECT_EQ(GFX.Screen[2 * 512 + 14], 0x5555);
    EXPECT_EQ(GFX.DepthBuffer[2 * 512 + 14], 0);
}

// CrvPutPixel with the layout, operation and clipping chosen at run time.
template <bool DoubleWidth, bool Clip, int... Op>
void PutWithOp(int op, const PixelTarget &t, uint32_t pos, uint32_t c, std::integer_sequence<int, Op...>)
{
    ((op == Op ? CrvPutPixel<DoubleWidth, ColourMathOp(Op), Clip>(t, pos, c, 1, 1) : void()), ...);
}

// The fold expression calls only the instantiation whose Op equals the run-time op; an op outside
// 0 to 8 writes nothing.
template <bool Clip, int... Op>
void HiresWithOp(int op, const PixelTarget &t, uint32_t x, uint32_t offset, std::integer_sequence<int, Op...>)
{
    ((op == Op ? CrvHiresPixel<ColourMathOp(Op), Clip>(t, x, 1, offset, offset % t.RowPixels, 0, 1, 1) : void()), ...);
}

void PutReferencePixel(bool doubleWidth, int op, bool clip, const PixelTarget &t, uint32_t pos, uint32_t c)
{
    // Nine operations, 0 to 8, the same range the comparison loop covers.
    constexpr auto ops = std::make_integer_sequence<int, 9>();
    if (doubleWidth)
        clip ? PutWithOp<true, true>(op, t, pos, c, ops) : PutWithOp<true, false>(op, t, pos, c, ops);
    else
        clip ? PutWithOp<false, true>(op, t, pos, c, ops) : PutWithOp<false, false>(op, t, pos, c, ops);
}

// The one-colour fills store runs of pixels at once, and the hires fill
// passes over covered pairs and skips the row-edge tests inside the row:
// they must leave the same screen and depths as writing every pixel of the
// span through CrvPutPixel (hires: CrvHiresPixel), whatever the layers left,
// in every layout, for every operation, clipped or not.
TEST_F(BackdropTest, WholeRunFillsMatchPixelByPixelWrites)
{
    // A fixed seed makes every failing case repeat on the next run.
    std::mt19937 random(11);
    // Rows 0 to 3: the two pass rows plus the rows before them, which must stay untouched.
    const size_t rows = 4 * 512;
    const CrvBackdropDrawer *drawers[] = {NormalBackdropDrawers, DoubleWidthBackdropDrawers, HiresBackdropDrawers};
    constexpr auto ops = std::make_integer_sequence<int, 9>();
    for (int layout = 0; layout < 3; layout++) {
        for (int op = 0; op < 9; op++) {
            for (int clip = 0; clip < 2; clip++) {
                for (auto [left, right] :
                     {std::pair{0u, 256u}, std::pair{3u, 250u}, std::pair{17u, 22u}, std::pair{250u, 256u}}) {
                    SCOPED_TRACE(::testing::Message() << "layout " << layout << " op " << op << " clip " << clip
                                                      << " span " << left << "-" << right);
                    // Depths: empty runs, covered runs and a mix, per row.
                    for (size_t i = 0; i < rows; i++) {
                        uint32_t r = random();
                        // Depths come in 64-pixel blocks that cycle through three kinds: indices 0
                        // to 63 are empty, 64 to 127 are covered with depths 1 to 40, and 128 to
                        // 191 mix 0 and 7.
                        GFX.DepthBuffer[i] = (i / 64) % 3 == 0 ? 0 : (i / 64) % 3 == 1 ? 1 + r % 40 : (r & 1) * 7;
                        GFX.SubDepthBuffer[i] = static_cast<uint8_t>(r >> 8);
                        GFX.SubScreen[i] = static_cast<uint16_t>(r >> 16);
                        GFX.Screen[i] = 0x5555;
                    }
                    GFX.ClipToBlack = static_cast<uint8_t>(clip);
                    // Snapshot taken before the fast fill, then restored at 698 so that the
                    // pixel-by-pixel writes start from the same state.
                    std::vector<uint8_t> depth(GFX.DepthBuffer, GFX.DepthBuffer + rows);
                    std::vector<uint16_t> screen(GFX.Screen, GFX.Screen + rows);

                    drawers[layout][op](2 * 512, left, right);
                    std::vector<uint8_t> fastDepth(GFX.DepthBuffer, GFX.DepthBuffer + rows);
                    std::vector<uint16_t> fastScreen(GFX.Screen, GFX.Screen + rows);

                    std::copy(depth.begin(), depth.end(), GFX.DepthBuffer);
                    std::copy(screen.begin(), screen.end(), GFX.Screen);
                    // Built after the fast fill has run, so it reflects whatever state that fill
                    // left.
                    const PixelTarget t = CrvCurrentPixelTarget();
                    const uint32_t c = t.Map[0];
                    for (uint32_t y = GFX.FirstLine; y <= GFX.LastLine; y++) {
                        for (uint32_t x = left; x < right; x++) {
                            if (layout == 2)
                                clip ? HiresWithOp<true>(op, t, x, y * 512, ops)
                                     : HiresWithOp<false>(op, t, x, y * 512, ops);
                            else
                                PutReferencePixel(layout == 1, op, clip == 1, t, y * 512 + (layout ? 2 : 1) * x, c);
                        }
                    }
                    // The whole four rows are compared, so a write outside the span or the pass
                    // also fails.
                    ASSERT_TRUE(std::vector<uint8_t>(GFX.DepthBuffer, GFX.DepthBuffer + rows) == fastDepth);
                    ASSERT_TRUE(std::vector<uint16_t>(GFX.Screen, GFX.Screen + rows) == fastScreen);
                }
            }
        }
    }
}

}  // namespace
