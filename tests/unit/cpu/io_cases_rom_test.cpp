// The cpu_io_cases test ROM: when a waiting IRQ is taken after I clears or a
// general DMA ends, the quotient register after a multiply, PER's cost and
// HDMA enabled in the middle of a frame.
#include <gtest/gtest.h>

#include "harness.h"
#include "memory/memmap.h"

namespace {

uint16_t Word(uint32_t address)
{
    return static_cast<uint16_t>(Memory.WorkRAM[address] | (Memory.WorkRAM[address + 1] << 8));
}

class IOCasesROM : public ::testing::Test {
protected:
    corvid::test::Host host;
    void SetUp() override
    {
        ASSERT_TRUE(host.loadROM(CORVID_TEST_ROM_DIR "/cpu_io_cases.sfc"));
        host.runFrames(8);
        ASSERT_EQ(Memory.WorkRAM[0x020F], 0xA5) << "not every case ran";
    }
};

TEST_F(IOCasesROM, WaitingIRQComesOneInstructionLate)
{
    const struct {
        const char *what;
        uint32_t at;
    } rows[] = {
        {"CLI", 0x0200},
        {"REP #$04", 0x0201},
        {"V-timer IRQ due inside a general DMA", 0x0202},
    };
    for (const auto &row : rows)
        EXPECT_EQ(Memory.WorkRAM[row.at], 1) << row.what;
}

TEST_F(IOCasesROM, MultiplierShowsInTheQuotientRegister)
{
    EXPECT_EQ(Memory.WorkRAM[0x0203], 0x34);
    EXPECT_EQ(Memory.WorkRAM[0x0204], 0x00) << "the divide's quotient is left over";
    EXPECT_EQ(Word(0x0205), 0x12 * 0x34);
}

TEST_F(IOCasesROM, PERTakesOneInternalCycleMoreThanPEA)
{
    // Six internal cycles of 6 master clocks: 36 clocks, 9 dots.
    const int pea = Word(0x0208), per = Word(0x020A);
    EXPECT_GT(pea, 6 * 40 / 4 - 2);
    EXPECT_NEAR(per - pea, 9, 1) << "PEA " << pea << " dots, PER " << per;
}

TEST_F(IOCasesROM, HDMAEnabledMidFrameTransfersOnTheNextLine)
{
    // The unit at the held table address first, then the next run's.
    EXPECT_EQ(Memory.WorkRAM[0x020C], 0x11);
    EXPECT_EQ(Memory.WorkRAM[0x020D], 0x22);
}

}  // namespace
