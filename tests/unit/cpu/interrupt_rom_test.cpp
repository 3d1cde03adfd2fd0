// Interrupt timing seen by a program: the cpu_interrupts test ROM runs its
// five phases and leaves its findings in work RAM.
#include <gtest/gtest.h>

#include "harness.h"
#include "memory/memmap.h"

namespace {

uint16_t Word(uint32_t address)
{
    return static_cast<uint16_t>(Memory.WorkRAM[address] | (Memory.WorkRAM[address + 1] << 8));
}

TEST(InterruptROM, TimingAsTheProgramSeesIt)
{
    corvid::test::Host host;
    ASSERT_TRUE(host.loadROM(CORVID_TEST_ROM_DIR "/cpu_interrupts.sfc"));
    host.runFrames(30);
    ASSERT_EQ(Memory.WorkRAM[0x0120], 0xA5) << "not every phase finished";

    // The V-blank NMI comes early on line 225: position 12, the WAI wake-up,
    // the entry and the handler's first instructions come to some 65 dots.
    EXPECT_GE(Memory.WorkRAM[0x0100], 3);
    EXPECT_EQ(Word(0x0102), 225);
    EXPECT_LT(Word(0x0104), 80);
    // One V-timer IRQ per frame, on its line.
    EXPECT_EQ(Memory.WorkRAM[0x0106], 3);
    EXPECT_EQ(Word(0x0108), 100);
    // With I set the IRQ only wakes WAI, on the timer's line.
    EXPECT_EQ(Memory.WorkRAM[0x010A], 3);
    EXPECT_EQ(Word(0x010C), 100);
    EXPECT_EQ(Memory.WorkRAM[0x010E], 0) << "an IRQ was taken while I was set";
    // The unacknowledged IRQ is taken five times in a row, the main loop
    // getting no instruction in between.
    EXPECT_EQ(Memory.WorkRAM[0x0110], 5);
    EXPECT_EQ(Word(0x0112), 100);
    EXPECT_EQ(Memory.WorkRAM[0x0114], Memory.WorkRAM[0x0115]);
    // The H/V timer fires on its line past its dot: the trigger delay, the
    // polling loop, the WRAM refresh, the entry and the handler's start.
    EXPECT_EQ(Memory.WorkRAM[0x0116], 1);
    EXPECT_EQ(Word(0x0118), 50);
    EXPECT_GE(Word(0x011A), 128);
    EXPECT_LT(Word(0x011A), 210);
}

}  // namespace
