// The demo ROM runs: its V-blank handler counts one frame per frame and moves
// the scroll and the sprites.
#include <gtest/gtest.h>

#include "harness.h"
#include "memory/memmap.h"

namespace {

uint16_t WorkRAMWord(uint32_t offset)
{
    return static_cast<uint16_t>(Memory.WorkRAM[offset] | (Memory.WorkRAM[offset + 1] << 8));
}

TEST(DemoTest, VBlankHandlerRunsOncePerFrame)
{
    corvid::test::Host host;
    ASSERT_TRUE(host.loadROM(std::string(CORVID_TEST_ROM_DIR) + "/demo.sfc"));
    host.runFrames(60);
    uint16_t frames = WorkRAMWord(0x00);
    ASSERT_GT(frames, 0) << "the NMI handler never ran";
    uint8_t sprite_x = Memory.WorkRAM[0x10];
    host.runFrames(10);
    EXPECT_EQ(WorkRAMWord(0x00), frames + 10);
    EXPECT_EQ(WorkRAMWord(0x02), WorkRAMWord(0x00));  // BG1 scrolls one pixel per frame
    EXPECT_NE(Memory.WorkRAM[0x10], sprite_x);
    EXPECT_GE(host.framesFinished(), 10);
}

}  // namespace
