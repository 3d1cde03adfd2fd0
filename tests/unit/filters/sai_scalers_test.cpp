// Super Eagle, 2xSaI and Super 2xSaI on small pictures whose blocks are
// known: a diagonal line, a vertical edge, a checkerboard and flat colour,
// set in memory of another colour that must never show.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "classic_scalers.h"
#include "filter_fixture.h"

namespace {

constexpr uint16_t W = 0xFFFF, K = 0x0000, G = 0x7BEF, RED = 0xF800, BLUE = 0x001F, PURPLE = 0x780F;

// Top-left, top-right, bottom-left, bottom-right.
using Block = std::array<uint16_t, 4>;

Block BlockAt(const Output &out, int x, int y)
{
    return {out.at(2 * x, 2 * y), out.at(2 * x + 1, 2 * y), out.at(2 * x, 2 * y + 1), out.at(2 * x + 1, 2 * y + 1)};
}

struct SaICase {
    const char *name;
    FilterFunction filter;
    // A white diagonal on black: the block of a line pixel, of the black
    // pixel above one and of the black pixel below one.
    Block line, aboveLine, belowLine;
    // White columns 0-2, then black: output column 5 (0-4 are white, 6 on
    // black).
    uint16_t edgeColumn;
    // Red and blue checkerboard: the block of a red pixel.
    Block redInCheckerboard;
    // The red pixel of each quarter-mix picture (see QuarterMixes).
    Block besideBlue, overRed;
};

void PrintTo(const SaICase &c, std::ostream *os) { *os << c.name; }

// clang-format off
const SaICase kCases[] = {
    {"SuperEagle", filterSuperEagle, {W, G, G, W}, {K, K, G, K}, {K, G, K, K}, K, {RED, BLUE, BLUE, RED},
     {RED, BLUE, K, BLUE}, {RED, BLUE, RED, K}},
    {"2xSaI", filter2xSaI, {W, G, G, W}, {K, K, G, K}, {K, G, K, K}, G, {RED, PURPLE, PURPLE, PURPLE},
     {RED, PURPLE, 0x7800, 0x380F}, {RED, RED, RED, 0x7807}},
    {"Super2xSaI", filterSuper2xSaI, {W, W, K, W}, {K, K, W, K}, {K, K, K, K}, G, {RED, PURPLE, BLUE, PURPLE},
     {RED, 0x3817, K, 0x0017}, {RED, 0xB807, RED, 0xB800}},
};
// clang-format on

class SaIScalerTest : public testing::TestWithParam<SaICase> {};

TEST_P(SaIScalerTest, DiagonalLineStaysUnbroken)
{
    const SaICase &c = GetParam();
    Picture picture(8, 8, K);
    for (int i = 0; i < 8; i++)
        picture.at(i, i) = W;
    const Output out = RunFilter(c.filter, picture, 2, 2);
    // Away from the picture's edges, where all sixteen neighbours are in it.
    for (int i = 2; i <= 5; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(BlockAt(out, i, i), c.line);
        EXPECT_EQ(BlockAt(out, i, i - 1), c.aboveLine);
        EXPECT_EQ(BlockAt(out, i, i + 1), c.belowLine);
    }
}

TEST_P(SaIScalerTest, VerticalEdgeKeepsItsPlace)
{
    const SaICase &c = GetParam();
    Picture picture(8, 4, K);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 3; x++)
            picture.at(x, y) = W;
    const Output out = RunFilter(c.filter, picture, 2, 2);
    for (int y = 0; y < out.height; y++) {
        SCOPED_TRACE(y);
        for (int x = 0; x < 5; x++)
            EXPECT_EQ(out.at(x, y), W) << "column " << x;
        EXPECT_EQ(out.at(5, y), c.edgeColumn);
        for (int x = 6; x < out.width; x++)
            EXPECT_EQ(out.at(x, y), K) << "column " << x;
    }
}

TEST_P(SaIScalerTest, CheckerboardBlocks)
{
    const SaICase &c = GetParam();
    Picture picture(8, 8, 0);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            picture.at(x, y) = (x + y) % 2 ? BLUE : RED;
    const Output out = RunFilter(c.filter, picture, 2, 2);
    for (int y = 1; y <= 5; y++)
        for (int x = 1 + (y + 1) % 2; x <= 5; x += 2)
            EXPECT_EQ(BlockAt(out, x, y), c.redInCheckerboard) << x << "," << y;
}

// Neither diagonal matches at the red pixel (1, 1), and the pixels around
// it choose quarter mixes for its right half in Super 2xSaI: beside a blue
// field both lean three quarters to the blue (0x3817 from the red, 0x0017
// from the black below it); over a red column both lean three quarters to
// the red (0xB807 from the blue, 0xB800 from the black).
TEST_P(SaIScalerTest, QuarterMixes)
{
    const SaICase &c = GetParam();
    const Picture besideBlue{
        {K, BLUE, BLUE, BLUE},
        {K, RED, BLUE, BLUE},
        {K, K, BLUE, BLUE},
        {K, BLUE, BLUE, BLUE},
    };
    const Picture overRed{
        {RED, RED, RED, BLUE},
        {RED, RED, BLUE, BLUE},
        {RED, RED, K, BLUE},
        {RED, RED, RED, BLUE},
    };
    EXPECT_EQ(BlockAt(RunFilter(c.filter, besideBlue, 2, 2), 1, 1), c.besideBlue);
    EXPECT_EQ(BlockAt(RunFilter(c.filter, overRed, 2, 2), 1, 1), c.overRed);
}

// The memory around the picture is not part of it: a flat picture stays
// flat up to its last output row and column, however small, and whatever
// colour surrounds it.
TEST_P(SaIScalerTest, FlatPictureStaysFlatToItsEdges)
{
    const SaICase &c = GetParam();
    for (auto [w, h] : {std::pair{4, 3}, {1, 1}, {2, 1}, {1, 3}, {9, 2}}) {
        for (uint16_t colour : {W, RED}) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
            const Output out = RunFilter(c.filter, Picture(w, h, colour, K), 2, 2);
            for (uint16_t p : out.pixels)
                ASSERT_EQ(p, colour);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Filters, SaIScalerTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SaICase> &info) { return std::string(info.param.name); });

}  // namespace
