// The DSP-1 data ROM and sine tables: the ends of every range and each
// word where the chip departs from the range's formula.
#include <gtest/gtest.h>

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
