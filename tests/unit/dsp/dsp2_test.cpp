// DSP-2: tile conversion, overlay, mirror, scaling and the multiply, with
// the two-step length commands and the register windows.
#include <gtest/gtest.h>

#include "dsp_fixture.h"

namespace {

using corvid::test::DSPTest;
using corvid::test::Receive;
using corvid::test::Send;

constexpr uint32_t kData = 0x208000;

class DSP2Test : public DSPTest {
protected:
    void SetUp() override
    {
        DSPTest::SetUp();
        DSPMapInfo = {3, 0x10000};
    }
    std::vector<uint8_t> Run(const std::vector<uint8_t> &bytes, size_t results)
    {
        Send(CrvWriteDSP2, kData, bytes);
        return Receive(CrvReadDSP2, kData, results);
    }
};

struct RowCase {
    const char *what;
    std::vector<uint8_t> bytes;  // commands, lengths and data
    std::vector<uint8_t> results;
};

TEST_F(DSP2Test, RowCommands)
{
    const RowCase cases[] = {
        {"overlay with transparent F", {0x03, 0x0F, 0x05, 0x01, 0x12, 0xF3}, {0x13}},
        {"overlay of two bytes", {0x03, 0x00, 0x05, 0x02, 0x12, 0x34, 0x05, 0x60}, {0x15, 0x64}},
        {"mirror", {0x06, 0x02, 0x12, 0x34}, {0x43, 0x21}},
        {"multiply", {0x09, 0xFF, 0xFF, 0x02, 0x00}, {0xFE, 0xFF, 0x01, 0x00}},
        // 4 input pixels to one output byte: step (4 << 17)/3, pixels 0 and 2.
        {"scale down", {0x0D, 0x04, 0x01, 0x12, 0x34}, {0x13}},
        {"scale up, the stale second byte showing", {0x0D, 0x02, 0x02, 0xAB}, {0xAB, 0x02}},
    };
    for (const RowCase &c : cases) {
        CrvResetDSP();
        EXPECT_EQ(Run(c.bytes, c.results.size()), c.results) << c.what;
        EXPECT_EQ(CrvReadDSP2(kData), 0xFF) << c.what << ": results ran over";
    }
}

TEST_F(DSP2Test, TileConversion)
{
    std::vector<uint8_t> all(33, 0xFF);
    all[0] = 0x01;
    EXPECT_EQ(Run(all, 32), std::vector<uint8_t>(32, 0xFF));

    std::vector<uint8_t> one(33, 0x00);
    one[0] = 0x01;
    one[1] = 0x10;  // row 0, pixel 0 = 1
    std::vector<uint8_t> expected(32, 0x00);
    expected[0] = 0x80;
    EXPECT_EQ(Run(one, 32), expected);

    // Pixel 7 of row 3 = 8: plane 3 of row 3 is byte 17 + 6, bit 0.
    std::vector<uint8_t> last(33, 0x00);
    last[0] = 0x01;
    last[1 + 4 * 3 + 3] = 0x08;
    expected.assign(32, 0x00);
    expected[23] = 0x01;
    EXPECT_EQ(Run(last, 32), expected);
}

TEST_F(DSP2Test, ZeroLengthReturnsToCommandWait)
{
    Send(CrvWriteDSP2, kData, {0x05, 0x00});
    EXPECT_EQ(DSP2.waiting4command, 1);
    EXPECT_EQ(DSP2.Op05HasLen, 1);
    Send(CrvWriteDSP2, kData, {0x05, 0x77});
    EXPECT_EQ(DSP2.Op05HasLen, 0);
    EXPECT_EQ(CrvReadDSP2(kData), 0xFF);
    EXPECT_EQ(Run({0x06, 0x01, 0x5A}, 1), std::vector<uint8_t>{0xA5});
}

TEST_F(DSP2Test, ScaleWithoutInputPixelsTakesOneByte)
{
    // No input bytes are due: the next byte completes the command instead
    // of being stored past the parameter buffer for ever.
    Send(CrvWriteDSP2, kData, {0x0D, 0x00, 0x02});
    for (int i = 0; i < 600; i++)
        CrvWriteDSP2(0x00, kData);
    EXPECT_LE(DSP2.in_index, DSP2.in_count + 1);
}

TEST_F(DSP2Test, UnknownCommandsCompleteAtOnce)
{
    for (uint8_t command : {0x00, 0x02, 0x04, 0x07, 0x0A, 0x0E, 0xFF}) {
        CrvWriteDSP2(command, kData);
        EXPECT_EQ(DSP2.waiting4command, 1) << int(command);
    }
    EXPECT_EQ(Run({0x09, 0x03, 0x00, 0x05, 0x00}, 4), (std::vector<uint8_t>{0x0F, 0x00, 0x00, 0x00}));
}

TEST_F(DSP2Test, RegisterWindows)
{
    EXPECT_EQ(CrvReadDSP2(0x207000), 0x80);
    EXPECT_EQ(CrvReadDSP2(0x206000), 0xFF);
    CrvWriteDSP2(0x09, 0x207000);  // outside: ignored
    EXPECT_EQ(DSP2.waiting4command, 1);
    Send(CrvWriteDSP2, 0x206FFF, {0x09, 0x02, 0x00, 0x03, 0x00});
    EXPECT_EQ(CrvReadDSP2(0x20C000), 0x80);
    EXPECT_EQ(CrvReadDSP2(0xA0BFFF), 0x06);
}

}  // namespace
