// The controllers' save-state block: its layout, a round trip, the older
// lengths, and blocks that are refused.
#include <cstring>

#include "controls_fixture.h"

namespace corvid::test {
namespace {

using ControlsSnapshotTest = ControlsTest;

// Offsets into the saved block. kInternal starts the device states: the eight pads at 2 bytes
// each, mouse 1's bytes at 16, the scope at 38 and the Justifier from 45. kMacs is 86, the whole
// size of a version-9 block, so the rifle's 5 bytes follow it.
constexpr size_t kInternal = 26;  // offset of `internal` in the block
constexpr size_t kMacs = 86;

// Each field gets a distinct value so every byte checked below traces to one source. Pad n holds
// $1110 * (n + 1), so pad 0 saves as $10, $11.
void SetSomeState()
{
    for (int n = 0; n < 8; n++)
        Joypads[n].Buttons = static_cast<uint16_t>(0x1110 * (n + 1));
    Ports.SerialReadIndex[0][0] = 7;
    Ports.SerialReadIndex[0][1] = 3;
    Ports.SerialReadIndex[1][0] = 255;
    Mice[0] = {0x85, 0x7F, 0x1234, 0x0567, 0x0FED, 0x0ABC, 0x61, -1, {0, 5, 1}};
    Mice[1].Status = 0x91;
    Superscope.X = -3;
    Superscope.Y = 200;
    Superscope.Held = 0x81;
    Superscope.Pending = 0x40;
    Superscope.Latched = 0xC2;
    Justifier.X[0] = 11;
    Justifier.X[1] = -12;
    Justifier.Y[0] = 13;
    Justifier.Y[1] = 14;
    Justifier.Buttons = 0xA8;
    Justifier.Offscreen[1] = 1;
    Ports.MultitapPads[1][0] = 4;
    Ports.MultitapPads[1][1] = PortNothing;
    MacsRifle.X = 300;
    MacsRifle.Y = -1;
    MacsRifle.Buttons = 1;
}

TEST_F(ControlsSnapshotTest, BlockLayoutAndRoundTrip)
{
    SetSomeState();
    // 91 bytes is the current size; a buffer one byte short is refused.
    uint8_t block[91];
    ASSERT_TRUE(CrvSaveControlsBlock(block, sizeof block));
    EXPECT_FALSE(CrvSaveControlsBlock(block, 90));
    EXPECT_EQ(block[0], 4);
    EXPECT_EQ(block[1], 7);
    EXPECT_EQ(block[2], 3);
    EXPECT_EQ(block[7], 255);
    EXPECT_EQ(block[13], 2) << "mouse 1 sensitivity";
    EXPECT_EQ(block[14], 1) << "mouse 2 sensitivity";
    EXPECT_EQ(block[15], 1) << "Justifier select";
    EXPECT_EQ(block[kInternal + 0], 0x10);
    EXPECT_EQ(block[kInternal + 1], 0x11);
    // Mouse 1's fields in order, 16-bit ones low byte first ($1234 as $34, $12). The comparison
    // covers only the first 11 bytes.
    const uint8_t mouse1[11] = {0x85, 0x7F, 0x34, 0x12, 0x67, 0x05, 0xED, 0x0F, 0xBC, 0x0A, 0x61};
    EXPECT_EQ(std::memcmp(block + kInternal + 16, mouse1, 11), 0);
    // X = -3 saves as $FD, $FF and Y = 200 as $C8, $00, followed by Held, Pending and Latched.
    const uint8_t scope[7] = {0xFD, 0xFF, 0xC8, 0x00, 0x81, 0x40, 0xC2};
    EXPECT_EQ(std::memcmp(block + kInternal + 38, scope, 7), 0);
    // Justifier X[1] = -12 has low byte $F4. X and Y take 8 bytes together, so Buttons lands at
    // 53.
    EXPECT_EQ(block[kInternal + 45 + 2], 0xF4);
    EXPECT_EQ(block[kInternal + 53], 0xA8);
    // MultitapPads[1][0] and [1][1] sit at 58 and 59, with PortNothing saving as $FE.
    EXPECT_EQ(block[kInternal + 58], 4);
    EXPECT_EQ(block[kInternal + 59], 0xFE);
    // X = 300 as $2C, $01, Y = -1 as $FF, $FF, then the button byte.
    const uint8_t rifle[5] = {0x2C, 0x01, 0xFF, 0xFF, 0x01};
    EXPECT_EQ(std::memcmp(block + kMacs, rifle, 5), 0);

    // Mappings, devices, pads and the multitap entry are wiped so the round trip shows the load
    // restoring them. $4016 is set to 1 so the restored latch can be seen to come from it.
    CrvClearInputMappings();
    CrvHardResetInput();
    for (JoypadState &pad : Joypads)
        pad.Buttons = 0;
    Ports.MultitapPads[1][0] = 0;
    Memory.RegisterFile[0x4016] = 1;
    ASSERT_TRUE(CrvLoadControlsBlock(block, sizeof block, 12));
    uint8_t again[91];
    ASSERT_TRUE(CrvSaveControlsBlock(again, sizeof again));
    // Saving right after loading gives the same 91 bytes.
    EXPECT_EQ(std::memcmp(block, again, sizeof block), 0);
    EXPECT_EQ(Ports.JoypadLatch, 1) << "the latch follows the last $4016 write";
    EXPECT_EQ(MacsRifle.X, 300);
    EXPECT_EQ(Superscope.X, -3);
}

TEST_F(ControlsSnapshotTest, OlderVersionsAndRefusedBlocks)
{
    // Below version 6 there is no block; versions 6-9 use 86 bytes and versions 10 and up use 91.
    EXPECT_EQ(CrvControlsBlockSize(5), 0u);
    EXPECT_EQ(CrvControlsBlockSize(6), 86u);
    EXPECT_EQ(CrvControlsBlockSize(9), 86u);
    EXPECT_EQ(CrvControlsBlockSize(10), 91u);
    EXPECT_EQ(CrvControlsBlockSize(12), 91u);

    SetSomeState();
    uint8_t block[91];
    ASSERT_TRUE(CrvSaveControlsBlock(block, sizeof block));
    MacsRifle.X = 9;
    // A version-9 load reads only the 86 bytes and leaves the rifle as it was.
    EXPECT_TRUE(CrvLoadControlsBlock(block, 86, 9));
    EXPECT_EQ(MacsRifle.X, 9) << "a version-9 block has no rifle";
    // The length must match the version, and a null buffer is refused.
    EXPECT_FALSE(CrvCheckControlsBlock(block, 86, 12));
    EXPECT_FALSE(CrvCheckControlsBlock(block, 91, 9));
    EXPECT_FALSE(CrvCheckControlsBlock(nullptr, 91, 12));

    // Multitap pads become joypad indexes: anything but 0-7 or "no pad" is refused.
    for (uint8_t bad : {uint8_t{8}, uint8_t{0x7F}, uint8_t{0xFF}, uint8_t{0x80}}) {
        uint8_t damaged[91];
        std::memcpy(damaged, block, sizeof damaged);
        damaged[kInternal + 57] = bad;
        // Sentinel: a refused load must leave pad 0 untouched, so the whole block is checked
        // before anything is applied.
        Joypads[0].Buttons = 0x4242;
        EXPECT_FALSE(CrvLoadControlsBlock(damaged, sizeof damaged, 12)) << int(bad);
        EXPECT_EQ(Joypads[0].Buttons, 0x4242) << "nothing applied";
    }
    // Record versions below 2 carry no device states, so their pads are not used.
    uint8_t old[91] = {};
    old[kInternal + 56] = 0x55;
    EXPECT_TRUE(CrvCheckControlsBlock(old, sizeof old, 12));
}

TEST_F(ControlsSnapshotTest, AnOldStateMakesAMultitapInPortOneASinglePad)
{
    // Multitap in port 0 with pads 2 and 3. A version-0 block cannot carry it, so port 0 falls
    // back to a single pad, the multitap's first id 2. The multitap stays pending until the next
    // strobe makes it live.
    Plug(0, CtlMultitap, 2, 3, 255, 255);
    uint8_t block[91] = {};  // record version 0
    ASSERT_TRUE(CrvLoadControlsBlock(block, sizeof block, 12));
    EXPECT_TRUE(host_->hasMessage(2, 24, "Old savestate has no support for MP5 in port 1."));
    EXPECT_EQ(Ports.LiveDevice[0], 2);
    EXPECT_EQ(Ports.PendingDevice[0], PortMultitap);
    Strobe();
    EXPECT_EQ(Ports.LiveDevice[0], PortMultitap);
}

}  // namespace
}  // namespace corvid::test
