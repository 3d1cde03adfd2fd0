// S-DD1: the run-length table, the decompressor on hand-made streams (one
// per context model and bit-plane mode), its input bound, and the bank
// registers' mapping of $C0-$FF, also after a snapshot load.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "bridge/core_settings.h"
#include "chips/chip_hooks.h"
#include "chips/sdd1.h"
#include "cpu/cpu_io.h"
#include "harness.h"
#include "memory/bus.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Decompress(const Bytes &stream, uint32_t length, uint8_t fill = 0xEE)
{
    Bytes out(length ? length : 0x10000, fill);
    CrvDecompressSDD1(out.data(), stream.data(), stream.data() + stream.size(), static_cast<uint16_t>(length));
    return out;
}

// A header byte for mode m and context type c with the first four coded
// bits, then `fill` bytes of `rest`.
Bytes Stream(int mode, int type, uint8_t first_bits, uint8_t rest, size_t fill = 4096)
{
    Bytes s(1 + fill, rest);
    s[0] = static_cast<uint8_t>((mode << 6) | (type << 4) | (first_bits & 0x0F));
    return s;
}

TEST(SDD1Decompressor, RunCountTableReversesTheIndexBits)
{
    EXPECT_EQ(SDD1RunCountTable[0], 128);
    EXPECT_EQ(SDD1RunCountTable[1], 64);
    EXPECT_EQ(SDD1RunCountTable[2], 96);
    EXPECT_EQ(SDD1RunCountTable[3], 32);
    EXPECT_EQ(SDD1RunCountTable[0x40], 127);
    EXPECT_EQ(SDD1RunCountTable[127], 1);
    std::vector<uint8_t> sorted(SDD1RunCountTable.begin(), SDD1RunCountTable.end());
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 128; i++)
        ASSERT_EQ(sorted[i], i + 1);
}

TEST(SDD1Decompressor, AllZeroStreamGivesZerosInEveryModeAndType)
{
    for (int mode = 0; mode < 4; mode++)
        for (int type = 0; type < 4; type++) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " type " << type);
            EXPECT_EQ(Decompress(Stream(mode, type, 0, 0), 300), Bytes(300, 0));
        }
}

// With every coded bit 1, each decision is a less probable value: a
// context's bits run 1, 0, 0, 1, 0, 1 ... over its uses (its MPS flips in
// states 0 and 1 only), so the bytes show which context each bit used.
TEST(SDD1Decompressor, AllOnesStreamShowsEachContextModel)
{
    const struct {
        int mode, type;
        Bytes expected;
    } cases[] = {
        {0, 0, {0xC5, 0xC5, 0xFE, 0xFE, 0xC5, 0xC5, 0x44, 0x44, 0x25, 0x25, 0x89, 0x89, 0x0C, 0x0C, 0xBD, 0xBD}},
        {0, 1, {0xC4, 0xC4, 0xF3, 0xF3, 0xA4, 0xA4, 0x14, 0x14, 0xC4, 0xC4, 0x75, 0x75, 0x9C, 0x9C, 0x58, 0x58}},
        {0, 2, {0xC5, 0xC5, 0xE6, 0xE6, 0x81, 0x81, 0x65, 0x65, 0x06, 0x06, 0xCE, 0xCE, 0xB0, 0xB0, 0xB9, 0xB9}},
        {0, 3, {0xE8, 0xE8, 0xF8, 0xF8, 0x55, 0x55, 0x8D, 0x8D, 0xC8, 0xC8, 0x15, 0x15, 0xC6, 0xC6, 0x41, 0x41}},
        // Planes 0/1 for 16 bytes, then 2/3 (fresh histories, used contexts),
        // then 4/5 in mode 1 but 0/1 again in mode 2.
        {1, 0, {0xC5, 0xC5, 0xFE, 0xFE, 0xC5, 0xC5, 0x44, 0x44, 0x25, 0x25, 0x89, 0x89, 0x0C, 0x0C,
                0xBD, 0xBD, 0x66, 0x66, 0x09, 0x09, 0x8C, 0x8C, 0xB9, 0xB9, 0x44, 0x44, 0x7C, 0x7C,
                0x5E, 0x5E, 0xB2, 0xB2, 0xCC, 0xCC, 0x14, 0x14, 0xC7, 0xC7, 0xA6, 0xA6}},
        {2, 0, {0xC5, 0xC5, 0xFE, 0xFE, 0xC5, 0xC5, 0x44, 0x44, 0x25, 0x25, 0x89, 0x89, 0x0C, 0x0C,
                0xBD, 0xBD, 0x66, 0x66, 0x09, 0x09, 0x8C, 0x8C, 0xB9, 0xB9, 0x44, 0x44, 0x7C, 0x7C,
                0x5E, 0x5E, 0xB2, 0xB2, 0xD8, 0xD8, 0x3B, 0x3B, 0x28, 0x28, 0x46, 0x46}},
        {3, 0, {0xC3, 0x33, 0xF0, 0xCC, 0xF0, 0xCC, 0xF0, 0xC3}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " type " << c.type);
        EXPECT_EQ(Decompress(Stream(c.mode, c.type, 0x0F, 0xFF), static_cast<uint32_t>(c.expected.size())), c.expected);
    }
}

TEST(SDD1Decompressor, FirstCodedBitIsBitThreeOfTheHeader)
{
    // 0xC8: mode 3, type 0, a coded 1 first: plane 0's context flips to 1,
    // which the even planes (sharing its context at an empty history) show.
    EXPECT_EQ(Decompress(Stream(3, 0, 0x8, 0x00), 1), Bytes{0x55});
    EXPECT_EQ(Decompress(Stream(3, 0, 0x0, 0x00), 1), Bytes{0x00});
}

TEST(SDD1Decompressor, LengthsZeroAndOdd)
{
    Bytes all = Decompress(Stream(0, 0, 0x0F, 0xFF, 0x20000), 0);
    ASSERT_EQ(all.size(), 0x10000u);
    EXPECT_EQ(Decompress(Stream(0, 0, 0x0F, 0xFF, 0x20000), 0, 0x11), all);  // every byte written
    EXPECT_EQ(Bytes(all.begin(), all.begin() + 4), (Bytes{0xC5, 0xC5, 0xFE, 0xFE}));

    // Odd length in a paired mode: the last pair's second row is decoded
    // but not written (the buffer is exactly as long as asked).
    Bytes s = Stream(0, 0, 0x0F, 0xFF);
    EXPECT_EQ(Decompress(s, 1), Bytes{0xC5});
    Bytes three = Decompress(s, 3);
    EXPECT_EQ(three, (Bytes{0xC5, 0xC5, 0xFE}));
}

TEST(SDD1Decompressor, InputEndsAtItsBoundAsZeros)
{
    // One byte of its own (ASan sees a read past it); the rest reads as 0.
    Bytes bounded = {0xCF};
    Bytes padded = {0xCF};
    padded.resize(4096, 0);
    Bytes a = Decompress(bounded, 512), b = Decompress(padded, 512);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a[0], 0xF3);
    Bytes none;
    EXPECT_EQ(Decompress(none, 64), Bytes(64, 0));
}

class SDD1BankTest : public ::testing::Test {
protected:
    corvid::test::Host host;

    void SetUp() override
    {
        CoreSettings.SDD1 = 1;
        for (uint32_t mb = 0; mb < 8; mb++)
            for (uint32_t k = 0; k < 16; k++)
                Memory.ROM[mb * 0x100000 + k * 0x10000 + 0x1234] = static_cast<uint8_t>(mb * 16 + k);
    }
    void TearDown() override { CoreSettings.SDD1 = 0; }
    static uint8_t Read(uint32_t address) { return CrvReadBusByte(address); }
};

TEST_F(SDD1BankTest, ResetShowsTheFirstFourMegabytesAndRegistersSwitchThem)
{
    CrvResetSDD1();
    for (uint32_t i = 0; i < 4; i++)
        EXPECT_EQ(Memory.RegisterFile[0x4804 + i], i);
    EXPECT_EQ(Read(0xC01234), 0x00);
    EXPECT_EQ(Read(0xD51234), 0x15);
    EXPECT_EQ(Read(0xFF1234), 0x3F);

    CrvWriteCPURegister(0x0D, 0x4806);
    EXPECT_EQ(Memory.RegisterFile[0x4806], 0x0D);
    EXPECT_EQ(Read(0xE01234), 0x50);
    EXPECT_EQ(Read(0xEF1234), 0x5F);
    EXPECT_EQ(Read(0xF01234), 0x30);  // the other groups stay

    // A snapshot brings back the register area; the load maps it again.
    CrvResetSDD1();
    EXPECT_EQ(Read(0xE01234), 0x20);
    Memory.RegisterFile[0x4806] = 0x0D;
    CrvRestoreSDD1AfterLoad();
    EXPECT_EQ(Read(0xE01234), 0x50);
}

}  // namespace
