// The SA-1's DMA unit: which write starts the copy, its ends and its
// interrupt flag, type 1 arming and type 2 character conversion.
#include "sa1_fixture.h"

namespace corvid::test {
namespace {

class SA1DMATest : public SA1Fixture {
protected:
    void W(uint16_t address, uint8_t v) { CrvWriteSA1Register(v, address); }

    void Setup(uint8_t control, uint32_t source, uint32_t dest, uint16_t length)
    {
        W(0x2230, control);
        W(0x2232, static_cast<uint8_t>(source));
        W(0x2233, static_cast<uint8_t>(source >> 8));
        W(0x2234, static_cast<uint8_t>(source >> 16));
        W(0x2238, static_cast<uint8_t>(length));
        W(0x2239, static_cast<uint8_t>(length >> 8));
        W(0x2235, static_cast<uint8_t>(dest));
        rf[0x2236] = static_cast<uint8_t>(dest >> 8);
        rf[0x2237] = static_cast<uint8_t>(dest >> 16);
    }

    uint8_t *IRAM() { return rf + 0x3000; }
};

TEST_F(SA1DMATest, TheDestinationDecidesTheStartingWrite)
{
    struct Case {
        uint8_t control;
        bool after_2236, after_2237;
        uint8_t *(*dest)();
    };
    const Case cases[] = {
        {0x80, true, true, [] { return Memory.RegisterFile + 0x3000 + 0x40; }},    // ROM to I-RAM
        {0x84, false, true, [] { return Memory.SRAM + 0x40; }},                    // ROM to BW-RAM
        {0x00, false, false, [] { return Memory.RegisterFile + 0x3000 + 0x40; }},  // not enabled
        {0xA0, false, false, [] { return Memory.RegisterFile + 0x3000 + 0x40; }},  // conversion, not a copy
    };
    for (const Case &c : cases) {
        NextRow();
        Memory.ROM[0x10] = 0x5A;
        Setup(c.control, 0x008010, 0x000040, 1);
        W(0x2236, 0x00);
        EXPECT_EQ(*c.dest() == 0x5A, c.after_2236) << std::hex << int(c.control);
        *c.dest() = 0;
        W(0x2237, 0x00);
        EXPECT_EQ(*c.dest() == 0x5A, c.after_2237 && !c.after_2236) << std::hex << int(c.control);
    }
}

TEST_F(SA1DMATest, RunsAndTheirEnds)
{
    for (int i = 0; i < 0x800; i++)
        IRAM()[i] = static_cast<uint8_t>(i);
    // A length of 0 copies nothing but raises the DMA flag, pending when enabled.
    W(0x220A, 0x20);
    rf[0x220B] = 0x20;
    Setup(0x82, 0x000005, 0x000100, 0);
    W(0x2236, 0x01);
    EXPECT_EQ(IRAM()[0x100], 0x00);
    EXPECT_EQ(rf[0x2301] & 0x20, 0x20);
    EXPECT_EQ(rf[0x220B] & 0x20, 0);

    // I-RAM addresses wrap at 1 KB, the run itself is linear.
    Setup(0x86, 0x0007FF, 0x000010, 2);
    W(0x2237, 0x00);
    EXPECT_EQ(Memory.SRAM[0x10], 0xFF);
    EXPECT_EQ(Memory.SRAM[0x11], 0x00);

    // A run into BW-RAM stops at its end: 128 KB here.
    std::memset(Memory.SRAM + 0x1FF00, 0x11, 0x200);
    Setup(0x86, 0x000000, 0x01FFF0, 0x100);
    W(0x2237, 0x01);
    EXPECT_EQ(Memory.SRAM[0x1FFF0], 0x00);
    EXPECT_EQ(Memory.SRAM[0x1FFFF], 0x0F);
    EXPECT_EQ(Memory.SRAM[0x20000], 0x11);

    // A run out of BW-RAM likewise: the rest of I-RAM keeps its bytes.
    Memory.SRAM[0x1FFFF] = 0x99;
    Setup(0x81, 0x01FFFF, 0x000200, 0x40);
    W(0x2236, 0x02);
    EXPECT_EQ(IRAM()[0x200], 0x99);
    EXPECT_EQ(IRAM()[0x201], 0x01);

    // A ROM-source run stops at the end of the memory behind its block.
    const uint8_t *end = Memory.ROMBuffer.data() + Memory.ROMBuffer.size();
    std::memset(const_cast<uint8_t *>(end) - 0x20, 0x77, 0x20);
    SA1.ReadMap[CrvBlockOf(0xC40000)] = CrvHostEntry(end - 0x20, 0);
    Setup(0x80, 0xC40000, 0x000000, 0x200);
    W(0x2236, 0x00);
    EXPECT_EQ(IRAM()[0x1F], 0x77);
    EXPECT_EQ(IRAM()[0x20], 0x20);

    // A ROM block that is no host memory reads the image at the 16-bit source.
    Memory.ROM[0x1234] = 0x42;
    Setup(0x80, 0x601234, 0x000300, 1);
    W(0x2236, 0x03);
    EXPECT_EQ(IRAM()[0x300], 0x42);
}

TEST_F(SA1DMATest, TypeOneArmsAndTellsTheMainCPU)
{
    W(0x2201, 0x20);
    W(0x2230, 0xB0);
    W(0x2236, 0x00);
    EXPECT_EQ(SA1.in_char_dma, 1);
    EXPECT_EQ(CrvReadSA1Register(0x2300) & 0x20, 0x20);
    EXPECT_EQ(CPU.IRQExternal, 1);
    W(0x2231, 0x80);
    EXPECT_EQ(SA1.in_char_dma, 0);
}

TEST_F(SA1DMATest, TypeTwoConvertsEveryFourRowPairs)
{
    // 4 bits per pixel, tiles to I-RAM $0200.
    W(0x2230, 0xA0);
    W(0x2231, 0x01);
    W(0x2235, 0x00);
    rf[0x2236] = 0x02;
    std::memset(IRAM() + 0x200, 0xEE, 0x80);
    auto pair = [&](uint8_t left) {
        for (int i = 0; i < 16; i++)
            rf[0x2240 + i] = 0;
        rf[0x2240] = left;  // leftmost pixel of the first row
        rf[0x2248] = 0x01;  // leftmost pixel of the second row
        W(0x224F, 0x00);
    };
    for (int i = 0; i < 3; i++)
        pair(0x0F);
    EXPECT_EQ(IRAM()[0x200], 0xEE) << "no tile before the fourth row pair";
    pair(0x0F);
    // Row 0: all four planes have the leftmost bit; row 1: plane 0 only.
    for (int r = 0; r < 8; r++) {
        EXPECT_EQ(IRAM()[0x200 + 2 * r], 0x80) << r;
        EXPECT_EQ(IRAM()[0x200 + 2 * r + 1], (r & 1) ? 0x00 : 0x80) << r;
        EXPECT_EQ(IRAM()[0x210 + 2 * r], (r & 1) ? 0x00 : 0x80) << r;
    }
    EXPECT_EQ(IRAM()[0x220], 0xEE) << "the second tile waits for four more";
    for (int i = 0; i < 4; i++)
        pair(0x02);
    EXPECT_EQ(IRAM()[0x220], 0x00);  // row 0 of the second tile: pixel value 2
    EXPECT_EQ(IRAM()[0x221], 0x80);
    EXPECT_EQ(IRAM()[0x222], 0x80);  // row 1: pixel value 1
    EXPECT_EQ(IRAM()[0x200], 0x80) << "the first tile stays";
    EXPECT_EQ(SA1.in_char_dma, 0);

    // 2 bits: the upper bits of a pixel are dropped; $2231 bit 7 restarts.
    W(0x2231, 0x02);
    std::memset(IRAM() + 0x200, 0xEE, 0x80);
    pair(0x0F);
    W(0x2231, 0x82);
    for (int i = 0; i < 4; i++)
        pair(0x0F);
    EXPECT_EQ(IRAM()[0x200], 0x80);
    EXPECT_EQ(IRAM()[0x201], 0x80);
    EXPECT_EQ(IRAM()[0x210], 0xEE) << "a 2-bit tile is 16 bytes";
}

}  // namespace
}  // namespace corvid::test
