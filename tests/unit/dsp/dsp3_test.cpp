// DSP-3: the byte and word protocol of its data and status registers and
// the conversations of its commands, including maps larger than its cell
// arrays and symbol tables longer than its table.
#include <gtest/gtest.h>

#include "dsp_fixture.h"

namespace {

using corvid::test::DSPTest;

constexpr uint32_t kData = 0x208000;
constexpr uint32_t kStatus = 0x20C000;

class DSP3Test : public DSPTest {
protected:
    void SetUp() override
    {
        DSPTest::SetUp();
        DSPMapInfo = {4, 0xC000};
    }
    static void Byte(uint8_t b) { CrvWriteDSP3(b, kData); }
    static void Word(uint16_t w)
    {
        Byte(static_cast<uint8_t>(w));
        Byte(static_cast<uint8_t>(w >> 8));
    }
    static uint8_t ReadByte() { return CrvReadDSP3(kData); }
    static uint16_t ReadWord()
    {
        uint8_t lo = ReadByte();
        return static_cast<uint16_t>(lo | (ReadByte() << 8));
    }
    static uint8_t Status() { return CrvReadDSP3(kStatus); }

    static void SetMap(uint8_t width, uint8_t height)
    {
        Byte(0x06);
        Word(static_cast<uint16_t>(width | (height << 8)));
    }
    static uint16_t SetStart(uint8_t x, uint8_t y)
    {
        Byte(0x3E);
        Word(static_cast<uint16_t>(x | (y << 8)));
        return ReadWord();
    }
};

TEST_F(DSP3Test, MapSizeAndPosition)
{
    EXPECT_EQ(Status(), 0x84);
    Byte(0x06);
    EXPECT_EQ(Status(), 0x80);
    Word(0x1020);
    EXPECT_EQ(DSP3.map_width, 32);
    EXPECT_EQ(DSP3.map_height, 16);
    EXPECT_EQ(Status(), 0x84);

    Byte(0x03);
    Word(0x0205);  // x 5, y 2
    EXPECT_EQ(ReadWord(), 69);
    EXPECT_EQ(Status(), 0x84);
    EXPECT_EQ(DSP3.data_reg, 0x0080);
}

TEST_F(DSP3Test, OffsetStepFromTheDirectionTable)
{
    SetMap(32, 32);
    Byte(0x07);
    Byte(0x00);  // (2·0 - 78) mod 1024 = 946: direction 0, (dy, dx) = (-1, 0)
    EXPECT_EQ(DSP3.cur_y, -1);
    EXPECT_EQ(DSP3.cur_x, 0);
    Word(0x0305);
    EXPECT_EQ(ReadWord(), 0x0205);
    EXPECT_EQ(ReadWord(), 2 * 32 + 5);
    EXPECT_EQ(Status(), 0x84);
}

TEST_F(DSP3Test, DataROMDump)
{
    Byte(0x1F);
    EXPECT_EQ(ReadWord(), 0x001F);  // the access that still holds the command
    EXPECT_EQ(ReadWord(), 0x8000);
    for (int w = 1; w < 16; w++)
        EXPECT_EQ(ReadWord(), 0x8000 >> w) << w;
    std::vector<uint16_t> rest;
    for (int w = 16; w < 1024; w++)
        rest.push_back(ReadWord());
    EXPECT_EQ(rest[946 - 16], 0xFFFF);  // direction 0: dy -1
    EXPECT_EQ(rest[947 - 16], 0x0000);
    EXPECT_EQ(rest[949 - 16], 0x0001);  // direction 1: dx +1
    EXPECT_EQ(Status(), 0x84);
    Byte(0x06);
    EXPECT_EQ(Status(), 0x80);
}

TEST_F(DSP3Test, BitPlaneTransposition)
{
    Byte(0x18);
    Word(1);
    Word(0x0001);
    Word(0x0000);
    Word(0x0000);
    Word(0x0000);
    EXPECT_EQ(ReadWord(), 0x0080);
    EXPECT_EQ(ReadWord(), 0x0000);
    EXPECT_EQ(ReadWord(), 0x0000);
    EXPECT_EQ(ReadWord(), 0x0000);
    EXPECT_EQ(Status(), 0x84);
}

TEST_F(DSP3Test, UnknownCommandWordIsIgnored)
{
    Byte(0x05);
    EXPECT_EQ(Status(), 0x84);
    Byte(0x0C);
    EXPECT_EQ(Status(), 0x80);
    EXPECT_EQ(ReadWord(), 0x000C);
    EXPECT_EQ(ReadWord(), 0x0000);
    EXPECT_EQ(Status(), 0x84);
}

TEST_F(DSP3Test, DecoderKeepsAFieldAcrossInputWords)
{
    // Symbols 65 (9-bit literal) and 66 (previous + 1); four groups of
    // one-bit codes; codes 0 and 1 of group 0. The third group-length field
    // starts in the first word and ends in the second.
    Byte(0x38);
    Word(2);
    Word(2);
    EXPECT_EQ(Status(), 0xC0);
    Word(0x0828);
    EXPECT_EQ(Status(), 0xC0);
    EXPECT_EQ(DSP3.field_bits, 1);
    Word(0x0001);
    EXPECT_EQ(Status(), 0x80);
    EXPECT_EQ(ReadWord(), 65);
    EXPECT_EQ(ReadWord(), 66);
    EXPECT_EQ(Status(), 0x84);
}

TEST_F(DSP3Test, DecoderExtraField)
{
    // Symbol 0x105 comes out as 0x8007, then an 8-bit extra field 0xAA.
    Byte(0x38);
    Word(1);
    Word(1);
    Word(0x20A0);
    EXPECT_EQ(Status(), 0xC0);
    Word(0x000A);
    EXPECT_EQ(ReadWord(), 0x8007);
    EXPECT_EQ(Status(), 0xC0);
    Word(0xA000);
    EXPECT_EQ(ReadWord(), 0x00AA);
    EXPECT_EQ(Status(), 0x84);
}

TEST_F(DSP3Test, DecoderDropsSymbolsPastItsTable)
{
    // 768 entries "previous + 1": only the first 512 are kept.
    Byte(0x38);
    Word(768);
    Word(1);
    for (int i = 0; i < 96; i++)
        Word(0x5555);
    EXPECT_EQ(DSP3.symbol_table[511], 512);
    // Eight groups of 8-bit codes; group 7 code 0xFF points at slot 2047.
    Word(0xFFFF);
    Word(0xFFFF);
    Word(0xF000);
    EXPECT_EQ(Status(), 0x80);
    EXPECT_EQ(ReadWord(), 0);
    EXPECT_EQ(Status(), 0x84);
}

TEST_F(DSP3Test, MovementCostsOverTheFirstRing)
{
    SetMap(16, 16);
    EXPECT_EQ(SetStart(8, 8), 8 * 16 + 8);
    Byte(0x1E);
    Word(0x0101);  // rings 1 to 1
    const uint16_t ring[6] = {7 * 16 + 8, 7 * 16 + 9, 8 * 16 + 9, 9 * 16 + 8, 8 * 16 + 7, 7 * 16 + 7};
    for (int k = 0; k < 6; k++) {
        EXPECT_EQ(ReadWord(), ring[k]) << k;
        EXPECT_EQ(Status(), 0x84);
        Byte(k == 2 ? 0x01 : 0x00);  // terrain: cell 2 is not entered from the start
        Byte(static_cast<uint8_t>(10 + k));
        EXPECT_EQ(Status(), 0x80);
    }
    EXPECT_EQ(ReadWord(), 0xFFFF);

    Word(0x0101);
    for (int k = 0; k < 6; k++) {
        EXPECT_EQ(ReadWord(), ring[k]) << k;
        EXPECT_EQ(Status(), 0x84);
        EXPECT_EQ(ReadByte(), k == 2 ? 255 : 10 + k) << k;
    }
    EXPECT_EQ(ReadWord(), 0xFFFF);
    EXPECT_EQ(Status(), 0x84);
}

TEST_F(DSP3Test, MapLargerThanTheCellArrays)
{
    // 255 × 255 cells: the indexes around (200, 200) lie outside the
    // 8,192-entry arrays (some are negative), and are dropped.
    SetMap(255, 255);
    uint16_t start = SetStart(200, 200);
    EXPECT_EQ(static_cast<int16_t>(start), -14336);
    Byte(0x1E);
    Word(0x0401);
    int cells = 0;
    for (uint16_t index = ReadWord(); index != 0xFFFF; index = ReadWord()) {
        Byte(0x00);
        Byte(0x01);
        ASSERT_LT(++cells, 1000);
    }
    EXPECT_EQ(cells, 6 * (1 + 2 + 3 + 4));
    Word(0x0401);
    int outputs = 0;
    for (uint16_t index = ReadWord(); index != 0xFFFF; index = ReadWord()) {
        int16_t i = static_cast<int16_t>(index);
        uint8_t reach = ReadByte();
        if (i < 0 || i >= 8192) {
            EXPECT_EQ(reach, 255) << i;
        }
        ASSERT_LT(++outputs, 1000);
    }
    EXPECT_EQ(outputs, cells);
    EXPECT_EQ(Status(), 0x84);
}

}  // namespace
