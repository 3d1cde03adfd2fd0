// DSP-1: arithmetic primitives, the command set through the data register,
// the data-ROM dump, the raster stream and the register layouts.
#include <gtest/gtest.h>

#include "chips/dsp1_internal.h"
#include "dsp_fixture.h"

namespace {

using corvid::test::DSPTest;
using corvid::test::Receive;
using corvid::test::ReceiveWords;
using corvid::test::Send;
using corvid::test::Words;

// Data-register address in the type-0 layout with boundary 0xC000, the same pair RegisterLayouts
// checks in its first row.
constexpr uint32_t kData = 0x308000;
constexpr uint32_t kStatus = 0x30C000;

class DSP1Test : public DSPTest {
protected:
    // Writes the command byte, then every parameter as a word, and reads back `results` words. The
    // bytes come low byte first, as ResultBytesThenNothingPending shows with 0x2000 arriving as
    // 0x00, 0x20.
    std::vector<int16_t> Run(uint8_t command, std::initializer_list<int> params, size_t results)
    {
        CrvWriteDSP1(command, kData);
        Send(CrvWriteDSP1, kData, Words(params));
        return ReceiveWords(CrvReadDSP1, kData, results);
    }
};

struct CommandCase {
    uint8_t command;
    std::initializer_list<int> params;
    std::vector<int16_t> results;
};

// Example: 0x00 takes 0x4000·0x4000, which is 0.5·0.5 in Q15, and gives 0x2000. 0x20 on the same
// inputs gives one more. For 0x10, 1/0.5 comes back as the coefficient 0x7FFF with exponent 1.
TEST_F(DSP1Test, CommandResults)
{
    const CommandCase cases[] = {
        {0x00, {0x4000, 0x4000}, {0x2000}},
        {0x20, {0x4000, 0x4000}, {0x2001}},
        {0x10, {0x0000, 0}, {0x7FFF, 0x002F}},
        {0x10, {0x4000, 0}, {0x7FFF, 1}},
        {0x10, {0xC000, 0}, {int16_t(0xC000), 2}},
        {0x30, {0x6000, 0}, {21846, 1}},  // 1/0.75 = 0.6667·2
        {0x04, {0x8000, 100}, {0, -100}},
        {0x24, {0x4000, 0x7FFF}, {32766, 0}},
        {0x0C, {0, 100, 200}, {99, 199}},
        {0x28, {0, 0, 0}, {0}},
        {0x28, {0x4000, 0, 0}, {16383}},  // the square root of 2^28
        {0x08, {0x4000, 0, 0}, {0, 0x2000}},
        {0x18, {0x4000, 0, 0, 0x4000}, {0}},
        {0x38, {0x4000, 0, 0, 0x4000}, {1}},
        {0x0F, {0x1234}, {0}},
        {0x07, {0x1234}, {0}},
        {0x2F, {0}, {0x0100}},
        {0x27, {0}, {0x0100}},
    };
    for (const CommandCase &c : cases) {
        // Resetting before each case keeps matrices and pending output from one command out of the
        // next.
        CrvResetDSP();
        EXPECT_EQ(Run(c.command, c.params, c.results.size()), c.results) << std::hex << int(c.command);
        // A read of 0x80 here shows that no result bytes were left beyond the expected count.
        EXPECT_EQ(CrvReadDSP1(kData), 0x80) << "results ran over for " << std::hex << int(c.command);
    }
}

TEST_F(DSP1Test, ResultBytesThenNothingPending)
{
    EXPECT_EQ(Run(0x00, {0x4000, 0x4000}, 0), std::vector<int16_t>{});
    // With no results taken by Run, the product's two bytes are still pending. The third read then
    // finds nothing and yields 0x80.
    EXPECT_EQ(Receive(CrvReadDSP1, kData, 3), (std::vector<uint8_t>{0x00, 0x20, 0x80}));
    EXPECT_EQ(DSP1.Op00Result, 0x2000);
}

TEST_F(DSP1Test, BytesFromForthOnAreNotCommands)
{
    // 0x45 leaves the chip waiting for a command with no parameter marked, so the multiply that
    // follows still works.
    CrvWriteDSP1(0x45, kData);
    EXPECT_EQ(DSP1.waiting4command, 1);
    EXPECT_EQ(DSP1.first_parameter, 0);
    EXPECT_EQ(Run(0x00, {0x4000, 0x4000}, 1), std::vector<int16_t>{0x2000});
}

TEST_F(DSP1Test, CommandByteMarksTheFirstParameter)
{
    CrvWriteDSP1(0x00, kData);
    EXPECT_EQ(DSP1.first_parameter, 1);
    CrvWriteDSP1(0x00, kData);
    EXPECT_EQ(DSP1.first_parameter, 0);
}

// Each of these four commands, followed by two parameter bytes, streams all 1024 ROM words as 2048
// bytes. Unlike command results, each word comes high byte first: word 49, 0x7FFF, is bytes 98 and
// 99, 0x7F then 0xFF.
TEST_F(DSP1Test, DataROMDumpRunsHighByteFirst)
{
    for (uint8_t command : {0x1F, 0x17, 0x37, 0x3F}) {
        CrvResetDSP();
        CrvWriteDSP1(command, kData);
        CrvWriteDSP1(0x00, kData);
        CrvWriteDSP1(0x00, kData);
        std::vector<uint8_t> dump = Receive(CrvReadDSP1, kData, 2048);
        EXPECT_EQ(dump[0], 0x00);
        EXPECT_EQ(dump[1], 0x00);
        EXPECT_EQ(dump[68], 0x00) << "word 34";
        EXPECT_EQ(dump[69], 0x01);
        EXPECT_EQ(dump[98], 0x7F) << "word 49";
        EXPECT_EQ(dump[99], 0xFF);
        for (int w = 0; w < 1024; w++)
            ASSERT_EQ((dump[2 * w] << 8) | dump[2 * w + 1], DSP1DataROM[w]) << w;
        EXPECT_EQ(CrvReadDSP1(kData), 0x80);
    }
}

TEST_F(DSP1Test, AttitudeMatricesServeTheVectorCommands)
{
    // Angles 0 give diagonal matrices; m = 0x7FFF is halved to 16383.
    Run(0x01, {0x7FFF, 0, 0, 0}, 0);
    EXPECT_EQ(DSP1.Op01m, 16383);
    EXPECT_EQ(DSP1.matrixA[0][0], 16381);
    EXPECT_EQ(DSP1.matrixA[0][1], 0);
    // 0x4000 scaled by the diagonal 16381 gives 0x4000·16381 >> 15 = 8190.5, kept as 8190.
    EXPECT_EQ(Run(0x0D, {0x4000, 0x4000, 0x4000}, 3), (std::vector<int16_t>{8190, 8190, 8190}));
    EXPECT_EQ(Run(0x03, {0x4000, 0x4000, 0x4000}, 3), (std::vector<int16_t>{8190, 8190, 8190}));
    EXPECT_EQ(Run(0x0B, {0x4000, 0x4000, 0x4000}, 1), std::vector<int16_t>{8190});
    // Matrix B was never set.
    EXPECT_EQ(Run(0x1D, {0x4000, 0x4000, 0x4000}, 3), (std::vector<int16_t>{0, 0, 0}));
    // 0x11 with the same parameters yields the diagonal that 0x19 reads: 0x2000·16381 >> 15 =
    // 4095.
    Run(0x11, {0x7FFF, 0, 0, 0}, 0);
    EXPECT_EQ(Run(0x19, {0x2000, 0, 0}, 3), (std::vector<int16_t>{4095, 0, 0}));
}

TEST_F(DSP1Test, RasterStreamNeverRunsDry)
{
    // A ground plane seen with a horizontal angle of 0: B and C stay 0.
    Run(0x02, {0, 0, 0x0200, 0x0100, 0x0080, 0, 0x1000}, 4);
    Run(0x0A, {static_cast<uint16_t>(-40)}, 0);
    for (int line = 0; line < 300; line++) {
        // Command 0x0A has already worked out line -40, so the counter stands one ahead of each
        // line read.
        ASSERT_EQ(DSP1.Op0AVS, -40 + line + 1);
        std::vector<int16_t> w = ReceiveWords(CrvReadDSP1, kData, 4);
        EXPECT_EQ(w[1], 0) << line;
        EXPECT_EQ(w[2], 0) << line;
        // After four words are read, the next line's eight bytes are already queued, so the stream
        // never empties.
        ASSERT_EQ(DSP1.out_count, 8u) << "line " << line;
    }
    // Writes while raster bytes remain each drop one; then a command is taken.
    CrvReadDSP1(kData);
    // One byte has been read, leaving seven, and each write discards one. After the seventh,
    // out_count is 0 and the next byte is taken as a command.
    for (int i = 0; i < 7; i++)
        CrvWriteDSP1(0x55, kData);
    EXPECT_EQ(DSP1.out_count, 0u);
    EXPECT_EQ(Run(0x00, {0x4000, 0x4000}, 1), std::vector<int16_t>{0x2000});
}

struct LayoutCase {
    int32_t type, boundary;
    uint32_t data, status;
};

TEST_F(DSP1Test, RegisterLayouts)
{
    const LayoutCase cases[] = {
        {0, 0xC000, 0x308000, 0x30C000},
        {0, 0xC000, 0xBFBFFF, 0xBFC000},
        {1, 0x4000, 0x603FFF, 0x604000},
        {2, 0x7000, 0x006000, 0x007000},
    };
    // In every row, the data address has low 16 bits below the boundary and the status address
    // sits at it. A status read returns 0x80 and does not disturb the pending result bytes.
    for (const LayoutCase &c : cases) {
        CrvResetDSP();
        DSPMapInfo = {c.type, c.boundary};
        CrvWriteDSP1(0x00, c.status);  // ignored
        Send(CrvWriteDSP1, c.data, {0x00, 0x00, 0x40, 0x00, 0x40});
        EXPECT_EQ(CrvReadDSP1(c.status), 0x80);
        EXPECT_EQ(CrvReadDSP1(c.data), 0x00);
        EXPECT_EQ(CrvReadDSP1(c.status), 0x80);
        EXPECT_EQ(CrvReadDSP1(c.data), 0x20);
        EXPECT_EQ(CrvReadDSP1(c.data), 0x80);
    }
}

TEST(DSP1Arithmetic, NormalizeAndDenormalize)
{
    struct NormCase {
        int16_t m, c, s;
    };
    const NormCase norm[] = {{0, 0, 15},          {-1, -32768, 15},     {1, 0x4000, 14},    {0x0100, 0x4000, 6},
                             {0x4000, 0x4000, 0}, {-0x4000, -32768, 1}, {0x7FFF, 0x7FFF, 0}};
    for (const NormCase &c : norm) {
        // Example: 0x0100 is shifted left 6 to 0x4000, and the shift is returned as e.
        DSP1Pair p = DSP1Normalize(c.m);
        EXPECT_EQ(p.c, c.c) << c.m;
        EXPECT_EQ(p.e, c.s) << c.m;
    }
    // The double form reports e as 15 plus the left shift. 0x1234 << 2 gives 0x48D0 with e 17, and
    // 0x10000 >> 2 gives 0x4000 with e 13.
    DSP1Pair d = DSP1NormalizeDouble(0x10000);
    EXPECT_EQ(d.c, 0x4000);
    EXPECT_EQ(d.e, 13);
    d = DSP1NormalizeDouble(0x1234);
    EXPECT_EQ(d.c, 0x48D0);
    EXPECT_EQ(d.e, 17);

    struct DenormCase {
        int16_t c;
        int32_t e;
        int16_t value;
    };
    const DenormCase denorm[] = {
        {0x4000, 0, 0x4000}, {0x4000, -1, 0x2000}, {0x4000, -15, 0},    {0x4000, -16, 0},
        {0x7FFF, -49, 0},    {0x7FFF, -50, 0},     {0x7FFF, -32768, 0},  // below the table
        {100, 1, 0x7FFF},    {-100, 3, -32767},    {0, 5, 0},
    };
    // Negative exponents shift right down to 0, even far below the table. In these rows, positive
    // exponents saturate at ±32767 unless the coefficient is 0.
    for (const DenormCase &c : denorm)
        EXPECT_EQ(DSP1Denormalize(c.c, c.e), c.value) << c.c << " e " << c.e;
}

TEST(DSP1Arithmetic, SineAndCosineAtTheQuarters)
{
    struct TrigCase {
        int16_t angle, sin, cos;
    };
    // 0x4000 is a quarter turn. Sine there caps at 32767, while the half turn gives a cosine of
    // -32768.
    const TrigCase cases[] = {{0, 0, 32767}, {0x4000, 32767, 0}, {-0x4000, -32767, 0}, {-32768, 0, -32768}};
    for (const TrigCase &c : cases) {
        EXPECT_EQ(DSP1Sin(c.angle), c.sin) << c.angle;
        EXPECT_EQ(DSP1Cos(c.angle), c.cos) << c.angle;
    }
}

}  // namespace
