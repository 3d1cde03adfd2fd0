// The xBRZ distance table is built on the first distance a scale needs, not
// before; the filter glue does not wait for it. Its own program: the table
// lives for the whole process.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "filter_fixture.h"
#include "xbrz.h"

namespace {

TEST(XbrzFirstUseTest, TableBuiltOnTheFirstDistanceAndFramesAlike)
{
    ASSERT_FALSE(ColourDistanceTable::isBuilt());
    // One colour: every square ends at its equality test.
    const std::vector<uint32_t> flat(12 * 6, 0x00336699);
    std::vector<uint32_t> target(12 * 6 * 16);
    for (XBRZColourFormat format : {XBRZColourRGB, XBRZColourAlpha})
        xbrzScale(4, flat.data(), target.data(), 12, 6, format, {}, 0, INT_MAX);
    // Distances computed per pair never need it.
    std::vector<uint32_t> edges = flat;
    for (int x = 0; x < 6; x++)
        edges[x * 12 + x] = 0xFFFFFFFF;
    xbrzScale(4, edges.data(), target.data(), 12, 6, XBRZColourAlphaDirect, {}, 0, INT_MAX);
    EXPECT_FALSE(ColourDistanceTable::isBuilt());

    // The first frame of a filter row is scaled while the table is built
    // elsewhere, and is the picture the later frames make with it.
    Picture frame(64, 48, 0x1234);
    for (int y = 0; y < 48; y++)
        for (int x = 0; x < 64; x++)
            if ((x / 6 + y / 5) % 3 == 0 || x == y)
                frame.at(x, y) = static_cast<uint16_t>(0xF81F ^ (x * 97));
    FilterState state;
    const uint16_t *pixels = nullptr;
    int w = 0, h = 0, pitch = 0;
    ASSERT_TRUE(state.apply(Filter6xBRZ, false, frame.data(), frame.pitch(), 64, 48, &pixels, &w, &h, &pitch));
    const std::vector<uint16_t> first(pixels, pixels + w * h);
    ColourDistanceTable::instance();
    ASSERT_TRUE(ColourDistanceTable::isBuilt());
    ASSERT_TRUE(state.apply(Filter6xBRZ, false, frame.data(), frame.pitch(), 64, 48, &pixels, &w, &h, &pitch));
    EXPECT_EQ(std::vector<uint16_t>(pixels, pixels + w * h), first);
    EXPECT_NE(first, std::vector<uint16_t>(first.size(), first[0]));
}

}  // namespace
