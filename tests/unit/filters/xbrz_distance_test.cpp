// The xBRZ colour distances: table entries, the quantisation that makes the
// order of the pixels count, and the two alpha-aware forms.
#include <gtest/gtest.h>

#include <cmath>

#include "xbrz.h"

namespace {

uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

// Entry k from the BT.2020 YCbCr formula: three odd channel differences,
// luma weight 1, evaluated in the table's order, rounded to float. The
// constants are written out: 1 - kb - kr and the two scales as doubles.
float ExpectedEntry(uint32_t k)
{
    const double kr = 0.2627, kb = 0.0593, kg = 0.6779999999999999;
    const double cbScale = 0.5315190815350271, crScale = 0.6781500067815001;
    const double dr = 2.0 * ((k >> 16) & 0xFF) - 255, dg = 2.0 * ((k >> 8) & 0xFF) - 255, db = 2.0 * (k & 0xFF) - 255;
    const double y = kb * db + (kr * dr + kg * dg);
    const double cb = (db - y) * cbScale, cr = (dr - y) * crScale;
    return static_cast<float>(std::sqrt(cr * cr + (cb * cb + y * y)));
}

TEST(XbrzDistanceTest, TableEntries)
{
    const ColourDistanceTable &table = ColourDistanceTable::instance();
    EXPECT_TRUE(ColourDistanceTable::isBuilt());
    EXPECT_EQ(&table, &ColourDistanceTable::instance());
    EXPECT_EQ(table[0], 255.0f);
    EXPECT_EQ(table[0xFFFFFF], 255.0f);
    EXPECT_EQ(table[0x7F7F7F], 1.0f);
    EXPECT_EQ(table[0x808080], 1.0f);
    // Entries across the table against the formula worked out here, and the
    // computed entry (the glue scales with it before the table is built)
    // against the stored one; every entry stands for odd differences, never 0.
    for (uint32_t k = 0; k < ColourDistanceTable::kEntries; k += 997) {
        ASSERT_EQ(table[k], ExpectedEntry(k)) << k;
        ASSERT_EQ(ColourDistanceTable::computeEntry(k), table[k]) << k;
        ASSERT_GT(table[k], 0.0f) << k;
    }
}

TEST(XbrzDistanceTest, Distances)
{
    const uint32_t black = Argb(255, 0, 0, 0), white = Argb(255, 255, 255, 255);
    const uint32_t red2 = Argb(255, 2, 0, 0), red1 = Argb(255, 1, 0, 0);
    const struct {
        const char *what;
        double distance, expected;
    } cases[] = {
        {"rgb identical", pixelDistanceRgb(0x123456, 0x123456), 1.0},
        {"rgb black-white", pixelDistanceRgb(black, white), 255.0},
        {"rgb white-black", pixelDistanceRgb(white, black), 255.0},
        {"rgb red2-black", pixelDistanceRgb(red2, black), 1.1415915489196777},
        {"rgb black-red2", pixelDistanceRgb(black, red2), 1.845218539237976},
        {"rgb red1-black", pixelDistanceRgb(red1, black), 1.1415915489196777},
        {"rgb black-red1", pixelDistanceRgb(black, red1), 1.0},
        {"rgb ignores alpha", pixelDistanceRgb(Argb(0, 9, 8, 7), Argb(255, 9, 8, 7)), 1.0},
        {"alpha identical", pixelDistanceAlpha(white, white), 1.0},
        {"alpha transparent", pixelDistanceAlpha(Argb(0, 1, 2, 3), Argb(0, 250, 0, 90)), 0.0},
        {"alpha half", pixelDistanceAlpha(Argb(128, 9, 8, 7), Argb(255, 9, 8, 7)), 127.50196078431372},
        {"alpha half reversed", pixelDistanceAlpha(Argb(255, 9, 8, 7), Argb(128, 9, 8, 7)), 127.50196078431372},
        {"alpha transparent-opaque", pixelDistanceAlpha(Argb(0, 255, 255, 255), black), 255.0},
        {"alpha opaque-transparent", pixelDistanceAlpha(Argb(255, 40, 50, 60), Argb(0, 40, 50, 60)), 255.0},
        {"direct identical", pixelDistanceAlphaDirect(white, white, 1.0), 0.0},
        {"direct black-white", pixelDistanceAlphaDirect(black, white, 1.0), 254.99999999999997},
        {"direct white-black", pixelDistanceAlphaDirect(white, black, 1.0), 254.99999999999997},
        {"direct luma 2", pixelDistanceAlphaDirect(black, white, 2.0), 509.99999999999994},
        {"direct red2-black", pixelDistanceAlphaDirect(red2, black, 1.0), 1.1636285393801273},
        {"direct black-red2", pixelDistanceAlphaDirect(black, red2, 1.0), 1.1636285393801273},
        {"direct transparent", pixelDistanceAlphaDirect(Argb(0, 1, 2, 3), Argb(0, 250, 0, 90), 1.0), 0.0},
        {"direct transparent-opaque", pixelDistanceAlphaDirect(Argb(0, 0, 0, 0), white, 3.0), 255.0},
        {"direct half", pixelDistanceAlphaDirect(Argb(128, 9, 8, 7), Argb(255, 9, 8, 7), 1.0), 127.0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.distance, c.expected) << c.what;
}

}  // namespace
