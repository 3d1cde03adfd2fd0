// SPC7110 decompressor: the ring and its counters, skipping, data-ROM
// offsets that wrap, and how rows of pixels become bit planes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "chips/spc7110.h"
#include "harness.h"
#include "memory/memmap.h"

namespace {

using Bytes = std::vector<uint8_t>;

class SPC7110DecompressorTest : public ::testing::Test {
protected:
    corvid::test::Host host;
    SPC7110Decompressor &d = SPC7110Decoder;
    uint32_t savedSize = 0;

    void SetUp() override
    {
        savedSize = Memory.ImageSize;
        Memory.ImageSize = 0x200000;  // 1 MB of data ROM
        FillData(0);
    }
    void TearDown() override
    {
        d.stop();
        Memory.ImageSize = savedSize;
    }
    // Data-ROM bytes of a fixed pattern, started `shift` bytes on.
    static void FillData(uint32_t shift)
    {
        uint32_t size = CrvSPC7110DataROMSize();
        for (uint32_t i = 0; i < size; i++) {
            uint32_t k = (i + size - shift) % size;
            Memory.ROM[kSPC7110DataROMStart + i] = static_cast<uint8_t>((k * 0x9E37) >> 5 ^ k);
        }
    }
    Bytes ReadOut(int n)
    {
        Bytes out;
        for (int i = 0; i < n; i++)
            out.push_back(d.read());
        return out;
    }
};

TEST_F(SPC7110DecompressorTest, IdleReadGivesZeroAndChangesNothing)
{
    d.init(3, 0, 100);
    EXPECT_EQ(d.read(), 0);
    EXPECT_EQ(d.decomp_buffer_length, 0u);
    EXPECT_EQ(d.decomp_buffer_rdoffset, 0u);
    EXPECT_EQ(d.decomp_buffer_wroffset, 0u);
}

TEST_F(SPC7110DecompressorTest, RingFillsInBlocksOf32AndSkipDiscards)
{
    const struct {
        uint32_t mode, skip, waiting, rd;
    } cases[] = {
        {0, 0, 0, 0}, {0, 40, 24, 40}, {1, 40, 24, 40}, {2, 40, 24, 40}, {0, 64, 0, 0}, {2, 1, 31, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " skip " << c.skip);
        d.init(c.mode, 0x100, c.skip);
        EXPECT_EQ(d.decomp_buffer_length, c.waiting);
        EXPECT_EQ(d.decomp_buffer_rdoffset, c.rd);
        d.read();
        EXPECT_EQ(d.decomp_buffer_length, c.waiting ? c.waiting - 1 : 31u);
    }
    // A skip gives the same bytes as reading them and throwing them away.
    for (uint32_t mode = 0; mode < 3; mode++) {
        d.init(mode, 0x100, 0);
        Bytes all = ReadOut(140);
        d.init(mode, 0x100, 40);
        EXPECT_EQ(ReadOut(100), Bytes(all.begin() + 40, all.end()));
    }
}

TEST_F(SPC7110DecompressorTest, OffsetsWrapAtTheEndOfTheDataROM)
{
    uint32_t size = CrvSPC7110DataROMSize();
    ASSERT_EQ(size, 0x100000u);
    for (uint32_t mode = 0; mode < 3; mode++) {
        SCOPED_TRACE(mode);
        FillData(0);
        d.init(mode, 0, 0);
        Bytes at_zero = ReadOut(96);
        d.init(mode, size, 0);
        EXPECT_EQ(ReadOut(96), at_zero);
        // The same stream laid out to start 3 bytes before the end.
        FillData(size - 3);
        d.init(mode, size - 3, 0);
        EXPECT_EQ(ReadOut(96), at_zero);
    }
    FillData(0);
}

TEST_F(SPC7110DecompressorTest, RowsBecomeBitPlanes)
{
    // Mode 1: pixels 3, 2, 1, 0, 0, 1, 2, 3 (the first in bits 15-14).
    EXPECT_EQ(d.planesOfMode1Row(0xE41B), 0xC3A5);
    EXPECT_EQ(d.planesOfMode1Row(0x0003), 0x0101);  // last pixel in bit 0
    // Mode 2: byte 3 holds bit 3 of every pixel ... byte 0 bit 0.
    EXPECT_EQ(d.planesOfMode2Row(0x80000001u), 0x80000001u);
    EXPECT_EQ(d.planesOfMode2Row(0xF0000000u), 0x80808080u);
    EXPECT_EQ(d.planesOfMode2Row(0x12345678u), 0x011E66AAu);
}

TEST_F(SPC7110DecompressorTest, ZeroDataDecodesToZeros)
{
    std::memset(Memory.ROM + kSPC7110DataROMStart, 0, 0x100000);
    for (uint32_t mode = 0; mode < 3; mode++) {
        d.init(mode, 0, 0);
        EXPECT_EQ(ReadOut(64), Bytes(64, 0));
    }
}

}  // namespace
