// The bsx_bios test ROM: a program titled like the BS-X BIOS runs from the
// BIOS mapping, from PSRAM and from the flash pack it programs, and reads
// the receiver; the results are read from work RAM.
#include <gtest/gtest.h>

#include <vector>

#include "bridge/core_settings.h"
#include "harness.h"
#include "memory/memmap.h"

namespace {

TEST(BSXROM, RunsFromBIOSPSRAMAndFlash)
{
    corvid::test::Host host;
    ASSERT_TRUE(host.loadROM(CORVID_TEST_ROM_DIR "/bsx_bios.sfc"));
    ASSERT_EQ(CoreSettings.BS, 1);
    ASSERT_EQ(CoreSettings.BSXBaseUnit, 1);
    host.runFrames(5);
    const uint8_t *r = Memory.WorkRAM + 0x200;
    ASSERT_EQ(r[0x0F], 0xA5) << "the program did not finish";
    EXPECT_EQ(std::vector<uint8_t>(r, r + 5), (std::vector<uint8_t>{0x80, 0x5A, 0xFF, 0x4D, 0x1A}));
    EXPECT_EQ(r[0x05], 2) << "the routine programmed into flash bank $C1 ran both times";
    EXPECT_EQ(r[0x06], 0x5A);
    EXPECT_EQ(r[0x07], 0x5A) << "plain flash is read-only";
    EXPECT_EQ(r[0x08], 1);
    EXPECT_EQ(r[0x09], 0x90);
    EXPECT_EQ(r[0x0A], 0x80);
    EXPECT_EQ(Memory.ROM[0x10000], 0xAF) << "the routine's first byte (LDA long) is in the pack";
}

}  // namespace
