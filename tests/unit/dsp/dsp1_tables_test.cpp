// The DSP-1 data ROM and sine tables: the ends of every range and each
// word where the chip departs from the range's formula.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

#include "chips/dsp1_internal.h"

namespace {

struct WordCase {
    int index;
    uint16_t value;
};

TEST(DSP1DataROM, RangeEndsAndExceptions)
{
    const WordCase cases[] = {
        {0, 0x0000},   {33, 0x0000},                 // zeros
        {34, 0x0001},  {35, 0x0002},  {48, 0x4000},  // powers of two up
        {49, 0x7FFF},                                // not 0x8000
        {50, 0x4000},  {59, 0x0020},                 // powers of two down
        {60, 0x0001},  {61, 0x0008},  {62, 0x0004},  {63, 0x0002},  {64, 0x0001},  {65, 0x0000},
        {97, 0x0000},                                                               // zeros
        {98, 0x8000},  {99, 0xFFE5},  {100, 0x0100}, {101, 0x7FFF},                 // seed 32768 limited
        {102, 32514},  {165, 21845},  {228, 16448},                                 // reciprocal seeds
        {229, 16383},  {245, 23169},  {275, 32250},  {276, 32510},                  // square roots; 276 is the chip's
        {277, 32767},  {278, 0x0000}, {310, 23170},  {342, 0x7FFF}, {405, 804},     // sines, k = 64 limited
        {406, 0x7FFF}, {438, 23170},  {470, 0x0000}, {533, 0x800A},                 // cosines, k = 0 limited
        {534, 0x6488}, {539, 0x0080}, {540, 0x4000}, {668, 10923},  {796, 0x0000},  // arc cosines
        {797, 0x7FFF}, {804, 0x0A26}, {805, 0x277A}, {814, 0x00F9}, {815, 0xFFFF}, {1023, 0xFFFF},
    };
    for (const WordCase &c : cases)
        EXPECT_EQ(DSP1DataROM[c.index], c.value) << "word " << c.index;
}

// Every word of the computed ranges, worked out here in double precision:
// the reciprocal seeds, for one, are polished by the reciprocal's own
// iterations, so a wrong seed shows nowhere else.
TEST(DSP1DataROM, ComputedRangesWordByWord)
{
    auto limited = [](double v) { return static_cast<uint16_t>(static_cast<int16_t>(std::min(v, 32767.0))); };
    for (int k = 0; k < 128; k++)
        EXPECT_EQ(DSP1DataROM[101 + k], limited(std::round(32768.0 * 128 / (128 + k)))) << "seed " << k;
    for (int n = 16; n <= 64; n++) {
        if (213 + n == 276)
            continue;  // the chip's own word, checked above
        EXPECT_EQ(DSP1DataROM[213 + n], std::trunc(32767 * std::sqrt(n / 64.0))) << "root " << n;
    }
    for (int k = 0; k < 128; k++) {
        double turn = 2 * std::numbers::pi * k / 256;
        EXPECT_EQ(DSP1DataROM[278 + k], limited(std::trunc(32768 * std::sin(turn)))) << "sine " << k;
        EXPECT_EQ(DSP1DataROM[406 + k], limited(std::trunc(32768 * std::cos(turn)))) << "cosine " << k;
    }
    for (int k = 0; k <= 256; k++)
        EXPECT_EQ(DSP1DataROM[540 + k], std::round(32768 * std::acos(k / 256.0) / std::numbers::pi)) << "arc " << k;

    const int above[] = {113, 198, 205, 212, 219, 226};
    for (int i = 0; i < 256; i++) {
        double sine = std::trunc(32768 * std::sin(2 * std::numbers::pi * i / 256));
        EXPECT_EQ(DSP1SineTable[i], std::clamp(sine, -32767.0, 32767.0)) << "sine table " << i;
        double fine = std::trunc(32768 * std::sin(2 * std::numbers::pi * i / 65536));
        fine += std::count(std::begin(above), std::end(above), i);
        EXPECT_EQ(DSP1FineSineTable[i], fine) << "fine sine table " << i;
    }
}

TEST(DSP1DataROM, SineTablesAndTheirExceptions)
{
    const WordCase sine[] = {{0, 0}, {32, 23170}, {64, 32767}, {128, 0}, {192, 0x8001}, {255, 0xFCDC}};
    for (const WordCase &c : sine)
        EXPECT_EQ(static_cast<uint16_t>(DSP1SineTable[c.index]), c.value) << "sine " << c.index;

    // Truncated 32768·sin(2πi/65536), except six entries one above it.
    const WordCase fine[] = {{0, 0},     {1, 3},     {112, 351}, {113, 355}, {114, 358}, {198, 622},
                             {205, 644}, {212, 666}, {219, 688}, {226, 710}, {227, 713}, {255, 801}};
    for (const WordCase &c : fine)
        EXPECT_EQ(DSP1FineSineTable[c.index], static_cast<int16_t>(c.value)) << "fine " << c.index;

    EXPECT_EQ(DSP1MaxAZS[0], 14516);
    EXPECT_EQ(DSP1MaxAZS[15], 14564);
}

}  // namespace
