// DSP-4: the small commands, the write-skips-a-result rule, resumable
// commands, the object entries with their band and sprite limits, and the
// end of the output buffer under a long run of segments.
#include <gtest/gtest.h>

#include "dsp_fixture.h"

namespace {

using corvid::test::DSPTest;
using corvid::test::Receive;
using corvid::test::Send;
using corvid::test::Words;

// The address every DSP-4 test drives both bytes of the data register at; SetUp resets the chips
// first and then sets the register layout these handlers are tested with.
constexpr uint32_t kData = 0x308000;

class DSP4Test : public DSPTest {
protected:
    void SetUp() override
    {
        DSPTest::SetUp();
        DSPMapInfo = {5, 0xC000};
    }
    // A command is one 16-bit word sent as two bytes, low byte first, through the same path as the
    // parameters.
    static void Command(uint16_t c) { Send(CrvWriteDSP4, kData, Words({c})); }
    static void Params(std::initializer_list<int> words) { Send(CrvWriteDSP4, kData, Words(words)); }
    static std::vector<uint8_t> Read(size_t n) { return Receive(CrvReadDSP4, kData, n); }
};

// One command with its parameter words and the exact result bytes it must leave pending, low byte
// first.
struct SmallCase {
    uint16_t command;
    std::initializer_list<int> params;
    std::vector<uint8_t> results;
};

TEST_F(DSP4Test, SmallCommands)
{
    // The multiply results read as 32-bit little-endian values, so 0x4000 × 0x4000 gives
    // 0x10000000, and 0xFFFF × 1 gives all ones, the signed product -1.
    const SmallCase cases[] = {
        {0x0000, {0x4000, 0x4000}, {0x00, 0x00, 0x00, 0x10}},
        {0x0000, {0x8000, 0x8000}, {0x00, 0x00, 0x00, 0xC0}},  // 2^30: bit 31 follows bit 30
        {0x0000, {0xFFFF, 0x0001}, {0xFF, 0xFF, 0xFF, 0xFF}},
        {0x000A, {0x1234, 0x1F00, 0x5678}, {0xD0, 0xFF, 0x30, 0x00, 0x00, 0x00, 0x00, 0x00}},  // -48, 48, 0, 0
        {0x000A, {0, 0x8F70, 0}, {0xD0, 0xFF, 0x80, 0xFE, 0x00, 0x00, 0x50, 0x01}},            // -48, -384, 0, 336
        {0x0011, {49, 49, 49, 49}, {0x11, 0x11}},
        {0x0011, {48, 48, 48, 48}, {0x00, 0x00}},
        {0x0011, {49, 0, 98, 0}, {0x01, 0x02}},
    };
    for (const SmallCase &c : cases) {
        // Each case starts from reset, so a case's pending results or half-read parameters cannot
        // reach the next case.
        CrvResetDSP();
        Command(c.command);
        Params(c.params);
        EXPECT_EQ(Read(c.results.size()), c.results) << std::hex << c.command;
        // Once every result byte has been read, a further read gives 0xFF.
        EXPECT_EQ(CrvReadDSP4(kData), 0xFF);
    }
}

TEST_F(DSP4Test, WriteWhileResultsPendingSkipsOne)
{
    Command(0x0000);
    Params({0x4000, 0x4000});
    // A write while results are still pending drops the first pending byte, so the four reads give
    // 00 00 10 and then the 0xFF of an empty output.
    CrvWriteDSP4(0x77, kData);
    EXPECT_EQ(Read(4), (std::vector<uint8_t>{0x00, 0x00, 0x10, 0xFF}));
    Command(0x0001);
    EXPECT_EQ(DSP4.command, 0x0001);
    // 44 input bytes is 22 words, the same parameter count the long segment-run test below sends
    // after 0x0001.
    EXPECT_EQ(DSP4.in_count, 44u);
    EXPECT_EQ(DSP4.waiting4command, 0);
}

TEST_F(DSP4Test, UnknownCommandIsDroppedAfterItsSecondByte)
{
    // 0x0004 is not a command: after both its bytes the chip is waiting again, and the next
    // command runs as if nothing came before it.
    Command(0x0004);
    EXPECT_EQ(DSP4.waiting4command, 1);
    Command(0x0000);
    Params({0x4000, 0x4000});
    EXPECT_EQ(Read(4), (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x10}));
}

TEST_F(DSP4Test, SpriteProjectionStates)
{
    Command(0x000E);
    Command(0x0009);
    // Seven words go in at once. The later Params calls resume the same command state by state, as
    // Logic and in_count show.
    Params({128, 112, 0, 0, 255, 0, 223});  // centre, ignored, left, right, top, bottom
    EXPECT_EQ(DSP4.Logic, 1);
    Params({100, 0});  // distance 0 stays in state 1
    EXPECT_EQ(DSP4.Logic, 1);
    // After a pair that stays in state 1, in_count 4 means the chip wants the next two words
    // again.
    EXPECT_EQ(DSP4.in_count, 4u);
    Params({100, 0x1000});
    EXPECT_EQ(DSP4.Logic, 4);
    Params({0, 0, 0, 0, 0x0030});
    EXPECT_EQ(DSP4.sprite_x, 128);
    EXPECT_EQ(DSP4.sprite_y, 212);
    EXPECT_EQ(DSP4.sprite_clipy, 212);
    Params({0x2000});  // a raster word that draws
    EXPECT_EQ(DSP4.Logic, 6);
    Params({0, 0});
    // Seven result words: 0x80 and 0xD4 are the sprite_x 128 and sprite_y 212 checked above, and
    // 0x2030 echoes the raster word 0x2000 together with the 0x0030 sent before it.
    EXPECT_EQ(Read(14), (std::vector<uint8_t>{0x01, 0x00, 0x80, 0xD4, 0xEE, 0x00, 0x01, 0x00, 0x80, 0xD4, 0x30, 0x20,
                                              0x00, 0x00}));
    // The word 0x8000 ends the resumable command and returns the chip to waiting.
    Params({0x8000});
    EXPECT_EQ(DSP4.waiting4command, 1);
}

TEST_F(DSP4Test, SeventeenthSmallSpriteInABandIsDropped)
{
    Command(0x000E);
    Command(0x0005);
    for (int i = 0; i < 17; i++) {
        Command(0x000B);
        // x 300 is 0x12C, so the result carries 0x2C as x, 0x28 as y 40, and the attribute 0x0123
        // low byte first. A dropped sprite gives 00 00 and then 0xFF in all four data bytes.
        Params({300, 40, 0x0123});
        std::vector<uint8_t> got = Read(6);
        if (i < 16)
            EXPECT_EQ(got, (std::vector<uint8_t>{0x01, 0x00, 0x2C, 0x28, 0x23, 0x01})) << i;
        else
            EXPECT_EQ(got, (std::vector<uint8_t>{0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));
    }
    Command(0x0006);
    std::vector<uint8_t> attr = Read(32);
    // 0x55 sets one bit in each of the byte's four two-bit pairs. Bytes 0 to 3 hold the 16
    // accepted sprites, and byte 4 stays 0 because the seventeenth was dropped.
    EXPECT_EQ(attr[0], 0x55);  // x above 255, small: one bit of each pair
    EXPECT_EQ(attr[3], 0x55);
    EXPECT_EQ(attr[4], 0x00);
}

TEST_F(DSP4Test, HundredTwentyNinthSpriteIsDropped)
{
    Command(0x0003);  // 33 per band
    Command(0x0005);
    for (int i = 0; i < 129; i++) {
        Command(0x000B);
        // Rows (i % 29) × 8 spread the sprites over 29 rows, so the count of 128 is reached before
        // the 33-per-band limit set by 0x0003.
        Params({10, (i % 29) * 8, 0});
        EXPECT_EQ(Read(2)[0], i < 128 ? 0x01 : 0x00) << i;
        Read(4);
    }
    EXPECT_EQ(DSP4.sprite_count, 128);
    EXPECT_EQ(DSP4.OAM_index, 16);
}

TEST_F(DSP4Test, BandsOfFarAndNegativeRowsStayInTheCounters)
{
    Command(0x000E);
    // 0x7FF0 & ~0x1FF is 0x7E00, a multiple of 512 like 512 itself.
    for (int y : {-8, -200, 512, 0x7FF0 & ~0x1FF}) {
        Command(0x000B);
        Params({0, y, 0});
        Read(6);
    }
    EXPECT_EQ(DSP4.OAM_Row[31], 1);  // -8
    EXPECT_EQ(DSP4.OAM_Row[0], 2);   // 512 and 0x7E00 wrap onto band 0
}

TEST_F(DSP4Test, LongSegmentRunStopsAtTheBufferEnd)
{
    // 300 new rows from line 300 up to line 0: 10 + 6·300 bytes would be due.
    std::vector<int> track(22, 0);
    // The track parameters are 22 words, and only these three are non-zero.
    track[2] = 300;      // poly_bottom, the first raster line
    track[9] = 0x1000;   // poly_ptr
    track[15] = 0x4000;  // distance
    Command(0x0001);
    for (int w : track)
        Send(CrvWriteDSP4, kData, Words({w}));
    EXPECT_EQ(DSP4.segments, 300);
    // 10 + 6 × 300 = 1810 bytes would be due, but the output stops at 512 while segments still
    // counts all 300.
    EXPECT_EQ(DSP4.out_count, 512u);
    std::vector<uint8_t> out = Read(512);
    EXPECT_EQ(out[8], 0x2C);  // S = 300
    EXPECT_EQ(out[9], 0x01);
    EXPECT_EQ(out[10], 0x00);  // first segment: pointer 0x1000
    EXPECT_EQ(out[11], 0x10);
    // Segments are 6 bytes apart, and each pointer is 4 below the one before.
    EXPECT_EQ(out[16], 0xFC);  // second segment: pointer 0x0FFC
    EXPECT_EQ(out[17], 0x0F);
    EXPECT_EQ(CrvReadDSP4(kData), 0xFF);
    // After 300 segments the pointer has stepped down 4 × 300 = 1200, from 0x1000 to 0x0B50.
    EXPECT_EQ(DSP4.poly_ptr[0][0], 0x1000 - 4 * 300);
    EXPECT_EQ(DSP4.Logic, 1);
    Params({0x8000});
    EXPECT_EQ(DSP4.waiting4command, 1);
}

TEST_F(DSP4Test, ColouredTrackAsksForFourColoursBeforeItsSegments)
{
    // Command 0x000F takes one word more than 0x0001, so the same fields sit one index later.
    std::vector<int> track(23, 0);
    track[3] = 3;        // poly_bottom: three new rows down to line 0
    track[10] = 0x0100;  // poly_ptr
    track[16] = 0x4000;  // distance
    Command(0x000F);
    for (int w : track)
        Send(CrvWriteDSP4, kData, Words({w}));
    // Ten bytes come out before the colours, with the segment count 3 in byte 8.
    std::vector<uint8_t> point = Read(10);
    EXPECT_EQ(point[8], 3);
    for (int k = 0; k < 4; k++) {
        ASSERT_EQ(DSP4.Logic, 1) << k;
        Params({0x7FFF, 0x7FFF});
        std::vector<uint8_t> colour = Read(2);
        // 0x7BDE, read low byte first, is the colour word that comes back for two 0x7FFF inputs.
        EXPECT_EQ(colour, (std::vector<uint8_t>{0xDE, 0x7B})) << k;
        if (k < 3) {
            // After each of the first three colours nothing more is pending. The segments wait for
            // the fourth colour.
            EXPECT_EQ(CrvReadDSP4(kData), 0xFF);
        }
    }
    // 18 bytes are three segments of 6, with pointers stepping down by 4 from 0x0100.
    std::vector<uint8_t> segments = Read(18);
    EXPECT_EQ(segments[0], 0x00);  // pointers 0x0100, 0x00FC, 0x00F8
    EXPECT_EQ(segments[1], 0x01);
    EXPECT_EQ(segments[6], 0xFC);
    EXPECT_EQ(segments[12], 0xF8);
    EXPECT_EQ(CrvReadDSP4(kData), 0xFF);
    EXPECT_EQ(DSP4.Logic, 2);
    Params({0x8000});
    EXPECT_EQ(DSP4.waiting4command, 1);
}

TEST_F(DSP4Test, TerrainPolygonsStartAndEnd)
{
    std::vector<int> p(45, 0);
    for (int i = 0; i < 4; i++)
        p[i] = 200;  // right clips; left clips stay 0
    p[16] = 100;     // poly_cx[0][0]
    p[17] = 50;      // poly_cx[0][1]
    p[37] = 30;      // poly_start[0]
    p[41] = 10;      // w1
    p[42] = -100;    // w2
    Command(0x0008);
    for (int w : p)
        Send(CrvWriteDSP4, kData, Words({w}));
    // Two result bytes, 80 and 0, and then the 0xFF of an empty output. The chip stays in Logic 1
    // until 0x8000 ends the command with a last 00 00.
    EXPECT_EQ(Read(3), (std::vector<uint8_t>{80, 0, 0xFF}));
    EXPECT_EQ(DSP4.Logic, 1);
    Params({0x8000});
    EXPECT_EQ(Read(3), (std::vector<uint8_t>{0x00, 0x00, 0xFF}));
    EXPECT_EQ(DSP4.waiting4command, 1);
}

}  // namespace
