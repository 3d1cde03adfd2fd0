// The DSP-1 reached the way games reach it: cartridge set-up picks the chip
// from the header, the memory map routes its blocks to the chip's handlers.
// Once from our own program on the CPU, once with bus accesses on a high-ROM
// image.
#include <gtest/gtest.h>

#include "../memory/cart_images.h"
#include "bridge/core_settings.h"
#include "chips/chip_hooks.h"
#include "chips/dsp.h"
#include "harness.h"
#include "memory/bus.h"
#include "memory/memmap.h"

namespace {

TEST(DSP1Bus, ProgramTalksToTheChip)
{
    corvid::test::Host host;
    ASSERT_TRUE(host.loadROM(CORVID_TEST_ROM_DIR "/dsp1_bus.sfc"));
    EXPECT_EQ(CoreSettings.DSP, 1);
    EXPECT_EQ(DSPMapInfo.MapType, 0);
    host.runFrames(2);
    ASSERT_EQ(Memory.WorkRAM[0x020F], 0xA5) << "the program did not finish";
    const uint8_t expected[10] = {0x00, 0x20, 0x80, 0x80, 0xFF, 0x7F, 0x2F, 0x00, 0x01, 0x20};
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(Memory.WorkRAM[0x0200 + i], expected[i]) << "byte " << i;
}

TEST(DSP1Bus, HighROMWindowsThroughTheMemoryMap)
{
    corvid::test::Host host;
    corvid::test::CartImage cart(0x80000, true, 0x21);
    cart.at(0x26) = 0x03;  // ROM + DSP
    ASSERT_TRUE(host.loadROMImage(cart.image));
    ASSERT_EQ(CoreSettings.DSP, 1);
    ASSERT_EQ(DSPMapInfo.MapType, 2);
    CrvResetDSP();

    for (uint32_t bank : {0x00u, 0x1Fu, 0x80u, 0x9Fu}) {
        uint32_t data = (bank << 16) | 0x6000, status = (bank << 16) | 0x7000;
        EXPECT_EQ(CrvReadBusByte(data), 0x80) << "nothing pending, bank " << bank;
        CrvWriteBusByte(0x00, data);  // multiply
        for (uint8_t b : {0x00, 0x40, 0x00, 0x40})
            CrvWriteBusByte(b, data | 0x0FFF);
        EXPECT_EQ(CrvReadBusByte(status), 0x80);
        EXPECT_EQ(CrvReadBusByte(data), 0x00);
        EXPECT_EQ(CrvReadBusByte(status | 0x0FFF), 0x80);
        EXPECT_EQ(CrvReadBusByte(data), 0x20);
        EXPECT_EQ(CrvReadBusByte(data), 0x80);
    }
    // Outside the chip's banks the same addresses are not the chip.
    CrvWriteBusByte(0x00, 0x206000);
    EXPECT_EQ(DSP1.waiting4command, 1);
}

}  // namespace
