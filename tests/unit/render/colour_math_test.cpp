// The five colour-math forms against their per-channel definitions, and the
// nine operations against their table over clip-to-black and the layer bit.
#include "render_fixture.h"

namespace corvid::test {
namespace {

uint32_t Red(uint32_t c) { return c >> 11; }
uint32_t Green5(uint32_t c) { return (c >> 6) & 0x1F; }
uint32_t Green6(uint32_t c) { return (c >> 5) & 0x3F; }
uint32_t Blue(uint32_t c) { return c & 0x1F; }
uint32_t Raw(uint32_t r, uint32_t g6, uint32_t b) { return (r << 11) | (g6 << 5) | b; }
bool Bit5CopiesBit10(uint32_t c) { return ((c >> 5) & 1) == ((c >> 10) & 1); }

class ColourMathTest : public RenderFixture {};

// Every channel sees all 32 x 32 value pairs (green as a 6-bit field sees
// all 64 x 64); the other channels carry unrelated values at the same time.
template <typename Check>
void ForAllChannelPairs(Check check)
{
    for (uint32_t x = 0; x < 64; x++)
        for (uint32_t y = 0; y < 64; y++)
            check(Raw(x & 31, x, (x * 7 + 3) & 31), Raw(y & 31, y, (y * 13 + 5) & 31));
}

TEST_F(ColourMathTest, SaturatingAddPerChannel)
{
    ForAllChannelPairs([](uint32_t a, uint32_t b) {
        uint32_t r = CrvColourAdd(a, b);
        ASSERT_EQ(Red(r), std::min(Red(a) + Red(b), 31u));
        ASSERT_EQ(Green5(r), std::min(Green5(a) + Green5(b), 31u));
        ASSERT_EQ(Blue(r), std::min(Blue(a) + Blue(b), 31u));
        ASSERT_TRUE(Bit5CopiesBit10(r));
        ASSERT_EQ(r, CrvColourAdd(a ^ 0x20, b ^ 0x20)) << "bit 5 of the inputs is ignored";
    });
}

TEST_F(ColourMathTest, HalvingAddPerChannel)
{
    ForAllChannelPairs([](uint32_t a, uint32_t b) {
        uint32_t r = CrvColourHalf(a, b);
        ASSERT_EQ(Red(r), (Red(a) + Red(b)) / 2);
        ASSERT_EQ(Green6(r), (Green6(a) + Green6(b)) / 2);
        ASSERT_EQ(Blue(r), (Blue(a) + Blue(b)) / 2);
    });
    EXPECT_EQ(CrvColourHalf(0xFFFF, 0xFFFF), 0xFFFFu);
    // Odd channels in both gain the carried 1 (the 0x0821 term).
    EXPECT_EQ(CrvColourHalf(Raw(3, 3, 3), Raw(1, 1, 1)), Raw(2, 2, 2));
}

TEST_F(ColourMathTest, SaturatingSubtractPerChannel)
{
    ForAllChannelPairs([](uint32_t a, uint32_t b) {
        uint32_t r = CrvColourSub(a, b);
        ASSERT_EQ(Red(r), Red(a) >= Red(b) ? Red(a) - Red(b) : 0);
        ASSERT_EQ(Blue(r), Blue(a) >= Blue(b) ? Blue(a) - Blue(b) : 0);
        // Green compares the 6-bit fields and keeps the top five bits of the difference.
        ASSERT_EQ(Green5(r), Green6(a) >= Green6(b) ? (Green6(a) - Green6(b)) >> 1 : 0);
        ASSERT_TRUE(Bit5CopiesBit10(r));
    });
    // For table colours (bit 5 copies bit 10) green is the 5-bit difference.
    for (uint32_t x = 0; x < 32; x++)
        for (uint32_t y = 0; y < 32; y++)
            ASSERT_EQ(Green5(CrvColourSub(CrvPackColour(0, x, 0), CrvPackColour(0, y, 0))), x >= y ? x - y : 0);
    for (uint32_t c = 0; c < 0x10000; c++) {
        ASSERT_EQ(CrvColourSub(0, c), 0u);
        ASSERT_EQ(CrvColourSub(c, c), 0u);
    }
}

TEST_F(ColourMathTest, HalvingSubtractPerChannel)
{
    ForAllChannelPairs([](uint32_t a, uint32_t b) {
        uint32_t r = CrvColourHalfSub(a, b);
        auto clamp = [](int32_t v) { return static_cast<uint32_t>(v < 0 ? 0 : v); };
        ASSERT_EQ(Red(r), clamp(int32_t(Red(a) / 2) - int32_t(Red(b) / 2)));
        ASSERT_EQ(Blue(r), clamp(int32_t(Blue(a) / 2) - int32_t(Blue(b) / 2)));
        ASSERT_EQ(Green6(r), clamp(int32_t(Green5(a)) - int32_t(Green5(b))));
    });
    for (uint32_t c = 0; c < 0x10000; c++)
        ASSERT_EQ(CrvColourHalfSub(c, c), 0u);
}

TEST_F(ColourMathTest, CappedAddLimitsToTheBrightnessRow)
{
    PPU.Brightness = 8;  // brightest channel value 17
    CrvRebuildColourTables();
    ForAllChannelPairs([](uint32_t a, uint32_t b) {
        uint32_t r = CrvColourCap(a, b);
        ASSERT_EQ(Red(r), std::min(Red(a) + Red(b), 17u));
        ASSERT_EQ(Green5(r), std::min(Green5(a) + Green5(b), 17u));
        ASSERT_EQ(Blue(r), std::min(Blue(a) + Blue(b), 17u));
        ASSERT_TRUE(Bit5CopiesBit10(r));
    });

    PPU.Brightness = 15;
    CrvRebuildColourTables();
    ForAllChannelPairs([](uint32_t a, uint32_t b) { ASSERT_EQ(CrvColourCap(a, b), CrvColourAdd(a, b)); });
    std::mt19937 r(7);
    for (int i = 0; i < 200000; i++) {
        uint32_t a = r() & 0xFFFF, b = r() & 0xFFFF;
        ASSERT_EQ(CrvColourCap(a, b), CrvColourAdd(a, b)) << std::hex << a << " " << b;
    }
}

TEST_F(ColourMathTest, AddOfBlackKeepsTheColourWithBit5Rederived)
{
    for (uint32_t c = 0; c < 0x10000; c++)
        ASSERT_EQ(CrvColourAdd(c, 0), (c & ~0x20u) | ((c >> 5) & 0x20));
    EXPECT_EQ(CrvColourAdd(CrvPackColour(31, 31, 31), CrvPackColour(31, 31, 31)), 0xFFFFu);
}

// Runs operation op through the drawer-side template with K fixed.
template <int Op>
uint32_t RunOp(bool K, uint32_t c, const uint16_t *s, const uint8_t *d, uint32_t F)
{
    constexpr ColourMathOp op = static_cast<ColourMathOp>(Op);
    return K ? CrvColourMathPixel<op, true>(c, s, d, 0, F) : CrvColourMathPixel<op, false>(c, s, d, 0, F);
}

using OpRunner = uint32_t (*)(bool, uint32_t, const uint16_t *, const uint8_t *, uint32_t);
const OpRunner kOps[9] = {RunOp<0>, RunOp<1>, RunOp<2>, RunOp<3>, RunOp<4>, RunOp<5>, RunOp<6>, RunOp<7>, RunOp<8>};

TEST_F(ColourMathTest, NineOperationsOverClipAndLayerBit)
{
    PPU.Brightness = 11;  // capped ops differ from the plain adds
    CrvRebuildColourTables();
    struct Row {
        int op;
        const char *k_clear_layer, *k_clear_fixed, *k_set;  // expected, as a form name
    };
    // Forms: A add, H half, S sub, X halfsub, C cap; operand s = sub pixel, f = fixed.
    const Row rows[] = {
        {0, "c", "c", "c"},      {1, "As", "Af", "Asrc"}, {2, "Hf", "Hf", "Af"},
        {3, "Hs", "Af", "Asrc"}, {4, "Ss", "Sf", "Ssrc"}, {5, "Xf", "Xf", "Sf"},
        {6, "Xs", "Sf", "Ssrc"}, {7, "Cs", "Cf", "Csrc"}, {8, "Hs", "Cf", "Csrc"},
    };
    auto eval = [](const char *f, uint32_t c, uint32_t s, uint32_t F, bool L) -> uint32_t {
        if (f[0] == 'c')
            return c;
        uint32_t b = f[1] == 's' ? (f[2] == 'r' ? (L ? s : F) : s) : F;
        switch (f[0]) {
        case 'A': return CrvColourAdd(c, b);
        case 'H': return CrvColourHalf(c, b);
        case 'S': return CrvColourSub(c, b);
        case 'X': return CrvColourHalfSub(c, b);
        default: return CrvColourCap(c, b);
        }
    };
    std::mt19937 r(3);
    for (const Row &row : rows) {
        for (int i = 0; i < 2000; i++) {
            uint32_t c = r() & 0xFFFF, F = r() & 0xFFFF;
            uint16_t s = static_cast<uint16_t>(r());
            for (bool L : {false, true}) {
                uint8_t d = static_cast<uint8_t>((L ? 0x20 : 0) | (r() & 0xDF));
                for (bool K : {false, true}) {
                    uint32_t main = K ? 0 : c;  // clipped to black: the main colour is black
                    const char *form = K ? row.k_set : L ? row.k_clear_layer : row.k_clear_fixed;
                    ASSERT_EQ(kOps[row.op](K, main, &s, &d, F), eval(form, main, s, F, L))
                        << "op " << row.op << " K " << K << " L " << L;
                    ASSERT_EQ(kOps[row.op](K, main, &s, &d, F), ReferenceMath(row.op, K, main, s, d, F));
                }
            }
        }
    }
}

TEST_F(ColourMathTest, FixedColourOperationsNeverReadTheSubScreen)
{
    // Null sub-screen pointers: any read would crash.
    for (int op : {0, 2, 5})
        for (bool K : {false, true})
            EXPECT_EQ(kOps[op](K, 0x1234, nullptr, nullptr, 0x4321), ReferenceMath(op, K, 0x1234, 0, 0, 0x4321));
}

TEST_F(ColourMathTest, ClipToBlackAddsWriteTheSourceAndSubtractsWriteBlack)
{
    uint16_t s = 0xF7DE & ~0x20;  // a layer pixel whose bit 5 disagrees with bit 10
    uint8_t layer = 0x21;
    uint32_t F = CrvPackColour(3, 4, 5);
    EXPECT_EQ(kOps[MathAdd](true, 0, &s, &layer, F), s | 0x20u);
    EXPECT_EQ(kOps[MathAddHalf](true, 0, &s, &layer, F), s | 0x20u);
    EXPECT_EQ(kOps[MathAddFixedHalf](true, 0, &s, &layer, F), F);
    for (int op : {MathSub, MathSubHalf, MathSubFixedHalf})
        EXPECT_EQ(kOps[op](true, 0, &s, &layer, F), 0u) << op;
}

}  // namespace
}  // namespace corvid::test
