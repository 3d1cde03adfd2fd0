// The sa1_coprocessor test ROM: the main CPU starts the SA-1, which
// computes and answers through its message registers and interrupts; the
// results are read from BW-RAM.
#include <gtest/gtest.h>

#include <vector>

#include "bridge/core_settings.h"
#include "harness.h"
#include "cpu/cpu_state.h"
#include "memory/memmap.h"
#include "sa1/sa1.h"

namespace {

TEST(SA1ROM, BothProcessorsTalk)
{
    corvid::test::Host host;
    ASSERT_TRUE(host.loadROM(CORVID_TEST_ROM_DIR "/sa1_coprocessor.sfc"));
    ASSERT_EQ(CoreSettings.SA1, 1);
    host.runFrames(10);
    const uint8_t *b = Memory.SRAM;
    ASSERT_EQ(b[0xF0], 0xA5) << "the exchange did not finish";

    EXPECT_EQ(std::vector<uint8_t>(b, b + 5), (std::vector<uint8_t>{0xFC, 0xFF, 0x01, 0x00, 0x00}));
    EXPECT_EQ(std::vector<uint8_t>(b + 5, b + 10), (std::vector<uint8_t>{0xFA, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(b[0x0A] | (b[0x0B] << 8), 5050);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(b[0x10 + i], 0x11 * i) << i;
    EXPECT_EQ(b[0x20], 0x20);
    EXPECT_EQ(b[0x21], 0x21);
    EXPECT_EQ(b[0x41], 0x0C);
    // The tile the main CPU's DMA received: planes 0 and 2 set everywhere.
    for (int i = 0; i < 32; i++)
        EXPECT_EQ(Memory.VideoRAM[i], (i & 1) ? 0x00 : 0xFF) << i;
    EXPECT_EQ(SA1.in_char_dma, 0);
    // The messages, each carried by an interrupt.
    EXPECT_EQ(b[0x30], 5);
    EXPECT_EQ(b[0x80], 1);
    EXPECT_EQ(b[0x81], 2);
    EXPECT_EQ(b[0x82], 0) << "one interrupt per message";
    EXPECT_EQ(CPU.IRQExternal, 0);

    // The SA-1 goes on counting; the main CPU sees it through BW-RAM.
    const uint16_t count = static_cast<uint16_t>(b[0xE0] | (b[0xE1] << 8));
    host.runFrames(2);
    const uint16_t later = static_cast<uint16_t>(b[0xE0] | (b[0xE1] << 8));
    EXPECT_GT(static_cast<uint16_t>(later - count), 1000);
    // The frame may end between the SA-1's store of the count and of its
    // product.
    const uint16_t product = static_cast<uint16_t>(b[0xE2] | (b[0xE3] << 8));
    EXPECT_TRUE(product == static_cast<uint16_t>(3 * later) || product == static_cast<uint16_t>(3 * (later - 1)))
        << product << " for count " << later;
    EXPECT_NE(Memory.WorkRAM[0x100] | (Memory.WorkRAM[0x101] << 8), 0);
}

}  // namespace
