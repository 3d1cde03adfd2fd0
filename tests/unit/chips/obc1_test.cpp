// The OBC1 on the bus of an OBC1 cartridge: the sprite-table ports, the
// reset selection and the two blocks, with a damaged selection refused.
#include <gtest/gtest.h>

#include "../memory/cart_images.h"
#include "../snapshot/snapshot_fixture.h"
#include "bridge/core_settings.h"
#include "chips/chip_hooks.h"
#include "chips/obc1.h"
#include "harness.h"
#include "memory/bus.h"
#include "memory/memmap.h"

namespace {

// Fixture loading an OBC1 cartridge with header byte 0x26 set to 0x25. SetUp asserts that the core
// flagged the cartridge as OBC1.
class OBC1Test : public ::testing::Test {
protected:
    corvid::test::Host host;
    void SetUp() override
    {
        corvid::test::CartImage cart(0x80000, false, 0x30);
        cart.at(0x26) = 0x25;
        ASSERT_TRUE(host.loadROMImage(cart.image));
        ASSERT_EQ(CoreSettings.OBC1, 1);
    }
};

TEST_F(OBC1Test, ResetSelectsTheLastEntryOfTheFirstBank)
{
    EXPECT_EQ(Memory.OBC1Memory[0], 0xFF);
    EXPECT_EQ(OBC1State.basePtr, 0x1800);
    EXPECT_EQ(OBC1State.address, 127);
    EXPECT_EQ(OBC1State.shift, 6);
}

TEST_F(OBC1Test, PortsReachTheSelectedEntry)
{
    // Entry 5 in the 0x1800 bank (port 0x7FF5 = 1): byte 1 of its 4-byte slot is 0x1800 + 5×4 + 1
    // = 0x1815. The port byte written to $7FF6 is also kept in RAM, so it reads back through bank
    // $80.
    CrvWriteBusByte(0x05, 0x007FF6);
    CrvWriteBusByte(0x01, 0x007FF5);
    CrvWriteBusByte(0x2A, 0x007FF1);
    EXPECT_EQ(Memory.OBC1Memory[0x1815], 0x2A);
    EXPECT_EQ(CrvReadBusByte(0x007FF1), 0x2A);
    EXPECT_EQ(CrvReadBusByte(0x807FF6), 0x05) << "the port byte reads back through RAM";

    // shift 2: only bits 2-3 of the shared high-table byte change.
    CrvWriteBusByte(0x01, 0x007FF6);
    Memory.OBC1Memory[0x1A00] = 0x00;
    CrvWriteBusByte(0xFF, 0x007FF4);
    EXPECT_EQ(Memory.OBC1Memory[0x1A00], 0x0C);
    Memory.OBC1Memory[0x1A00] = 0xC3;
    EXPECT_EQ(CrvReadBusByte(0x007FF4), 0xC3) << "the whole byte, not the pair";

    // Bit 7 is dropped from the entry number, so 0x80 selects entry 0, shift 0.
    CrvWriteBusByte(0x80, 0x007FF6);
    EXPECT_EQ(OBC1State.address, 0);
    EXPECT_EQ(OBC1State.shift, 0);
    // Port 0x7FF5 = 0 picks the 0x1C00 bank, and port 0x7FF3 writes byte 3 of entry 0.
    CrvWriteBusByte(0x00, 0x007FF5);
    CrvWriteBusByte(0x11, 0x007FF3);
    EXPECT_EQ(Memory.OBC1Memory[0x1C03], 0x11);
    EXPECT_EQ(CrvGetOBC1MemPointer(0x7FF2), nullptr);
    EXPECT_EQ(CrvGetOBC1MemPointer(0x6004), Memory.OBC1Memory + 4);
}

TEST_F(OBC1Test, SnapshotRestoresAndRefusesABadSelection)
{
    CrvWriteBusByte(0x13, 0x007FF6);
    CrvWriteBusByte(0x00, 0x007FF5);
    Memory.OBC1Memory[0x0100] = 0x42;
    std::vector<uint8_t> snap = snapshot_test::TakeSnapshot();
    // Byte 1 is the entry (0x13), bytes 2-3 are the base 0x1C00 high byte first, and the last byte
    // is the shift (0x13 & 3) × 2 = 6. "OBM" carries the whole 0x2000-byte RAM.
    EXPECT_EQ(snapshot_test::BlockData(snap, "OBC"), (std::vector<uint8_t>{0x00, 0x13, 0x1C, 0x00, 0x00, 0x06}));
    EXPECT_EQ(snapshot_test::BlockData(snap, "OBM").size(), 0x2000u);

    CrvWriteBusByte(0x01, 0x007FF6);
    Memory.OBC1Memory[0x0100] = 0;
    ASSERT_EQ(snapshot_test::LoadSnapshot(snap), 1);
    EXPECT_EQ(OBC1State.address, 0x13);
    EXPECT_EQ(OBC1State.basePtr, 0x1C00);
    EXPECT_EQ(Memory.OBC1Memory[0x0100], 0x42);

    const std::vector<uint8_t> bad[] = {
        {0x00, 0x80, 0x18, 0x00, 0x00, 0x00},  // entry 128
        {0x00, 0x00, 0x7F, 0xFF, 0x00, 0x00},  // a bank far outside the RAM
        {0x00, 0x00, 0x18, 0x00, 0x00, 0x08},  // shift 8
    };
    // Entry 0x22 is selected before each bad load, so a load that returns −1 must leave it
    // unchanged.
    CrvWriteBusByte(0x22, 0x007FF6);
    for (const auto &data : bad) {
        EXPECT_EQ(snapshot_test::LoadSnapshot(snapshot_test::ReplaceBlock(snap, "OBC", data)), -1);
        EXPECT_EQ(OBC1State.address, 0x22) << "nothing changed";
    }
}

}  // namespace
