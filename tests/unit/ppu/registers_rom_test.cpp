// The registers through the whole machine: the ppu_registers test ROM
// leaves what it read in work RAM and shows a red backdrop.
#include <gtest/gtest.h>

#include "harness.h"
#include "memory/memmap.h"

namespace {

TEST(RegistersROM, ResultsAndPicture)
{
    corvid::test::Host host;
    ASSERT_TRUE(host.loadROM(CORVID_TEST_ROM_DIR "/ppu_registers.sfc"));
    host.runFrames(4);
    ASSERT_EQ(Memory.WorkRAM[0x0120], 0xA5) << "the program did not finish";
    struct Case {
        uint32_t address;
        uint8_t value;
        const char *what;
    } cases[] = {
        // The prefetch is refilled from the address before the address steps.
        {0x0100, 0x34, "VRAM low"},
        {0x0101, 0x12, "VRAM high"},
        {0x0102, 0x34, "VRAM low again"},
        {0x0103, 0x12, "VRAM high again"},
        {0x0104, 0x78, "next word low"},
        {0x0105, 0x56, "next word high"},
        {0x0106, 0x01, "product low"},
        {0x0107, 0xFE, "product high"},
        {0x0108, 0x23, "quotient low"},
        {0x0109, 0x01, "quotient high"},
        {0x010A, 0x04, "remainder low"},
        {0x010B, 0x00, "remainder high"},
        {0x010C, 0x00, "Mode 7 product bits 0-7"},
        {0x010D, 0xFF, "bits 8-15"},
        {0x010E, 0xFF, "bits 16-23"},
        {0x0110, 0x1F, "CGRAM low"},
        {0x0111, 0x00, "CGRAM high"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Memory.WorkRAM[c.address], c.value) << c.what;
    EXPECT_EQ(Memory.VideoRAM[0x2000], 0x34);
    EXPECT_EQ(Memory.VideoRAM[0x2003], 0x56);

    ASSERT_EQ(host.frameWidth(), 256);
    ASSERT_EQ(host.frameHeight(), 224);
    for (uint16_t p : host.framePixels())
        ASSERT_EQ(p, 0xF800);
}

// $213E read mid-frame holds the sprite flags of the lines drawn before the
// read, whichever way the pending lines are batched into passes while the
// brightness changes on every line.
TEST(RegistersROM, SpriteFlagsReadMidFrame)
{
    corvid::test::Host host;
    ASSERT_TRUE(host.loadROM(CORVID_TEST_ROM_DIR "/ppu_sprite_flags_fade.sfc"));
    host.runFrames(6);
    ASSERT_EQ(Memory.WorkRAM[0x0310], 0xA5) << "the program did not reach its loop";
    // Lines 60, 104, 106, 130, 200: the sprites reach lines 100-107 after the first.
    const uint8_t want[5] = {0, 0x40, 0x40, 0x40, 0x40};
    for (int k = 0; k < 5; k++)
        EXPECT_EQ(Memory.WorkRAM[0x0300 + k], want[k]) << "read " << k;
}

}  // namespace
