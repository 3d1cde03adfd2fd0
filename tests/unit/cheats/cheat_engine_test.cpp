// Switching cheat groups on and off, the frame-end refresh, conditional
// codes, the global switch and the bus routes of the byte access.
#include <gtest/gtest.h>

#include "cheats_fixture.h"
#include "cpu/cpu_state.h"
#include "memory/bus.h"

namespace corvid::test {
namespace {

using CheatEngine = CheatFixture;

// Returns the index of the new group. A refused code gives a negative index, which fails the test
// at the `EXPECT`.
uint32_t Create(const std::string &name, const std::string &code)
{
    int32_t index = CrvCreateCheatGroup(name, code);
    EXPECT_GE(index, 0) << code;
    return static_cast<uint32_t>(index);
}

TEST_F(CheatEngine, PlainCodeWritesAndRestoresTheNewestValue)
{
    Memory.WorkRAM[0x10] = 3;
    uint32_t g = Create("Lives", "7e0010=09");
    // Creating a group never writes memory; only activation does.
    EXPECT_EQ(Memory.WorkRAM[0x10], 3) << "a new group is off";
    CrvActivateCheatGroup(g);
    EXPECT_EQ(Memory.WorkRAM[0x10], 9);
    EXPECT_TRUE(Cheat.Groups[g].Enabled);

    // The game overwrites the cheated byte, and the frame-end refresh must put the cheat value
    // back.
    Memory.WorkRAM[0x10] = 7;  // the game writes
    CrvReapplyCheats();
    EXPECT_EQ(Memory.WorkRAM[0x10], 9);
    // The value the game wrote last (8), not the one from before activation (3), is what switching
    // off must leave.
    Memory.WorkRAM[0x10] = 8;  // again, just before the switch-off
    CrvDeactivateCheatGroup(g);
    EXPECT_EQ(Memory.WorkRAM[0x10], 8);
    EXPECT_FALSE(Cheat.Groups[g].Enabled);
    CrvReapplyCheats();
    // A group that is off is skipped at frame end, so the game's value stays.
    EXPECT_EQ(Memory.WorkRAM[0x10], 8) << "an off group is not refreshed";
}

TEST_F(CheatEngine, ConditionalCodeWaitsForItsCompareByte)
{
    Memory.WorkRAM[0x20] = 1;
    // A conditional code writes 09 only while the byte reads 03.
    uint32_t g = Create("Cond", "7e0020=03?09");
    CrvActivateCheatGroup(g);
    // Activation with the byte at 1 writes nothing, and neither does the refresh.
    EXPECT_EQ(Memory.WorkRAM[0x20], 1);
    CrvReapplyCheats();
    EXPECT_EQ(Memory.WorkRAM[0x20], 1);
    Memory.WorkRAM[0x20] = 2;
    CrvDeactivateCheatGroup(g);
    EXPECT_EQ(Memory.WorkRAM[0x20], 2) << "a code that never wrote writes nothing back";

    CrvActivateCheatGroup(g);
    // Once the byte reads 03, the refresh writes 09, and switching off restores the 03 it saw
    // before writing.
    Memory.WorkRAM[0x20] = 3;
    CrvReapplyCheats();
    EXPECT_EQ(Memory.WorkRAM[0x20], 9);
    CrvDeactivateCheatGroup(g);
    EXPECT_EQ(Memory.WorkRAM[0x20], 3);
}

TEST_F(CheatEngine, RomCheatPatchesTheImageAndSwitchingOffRestoresIt)
{
    // Builds the code text for the fixture's ROM address, six hex digits padded with zeros.
    char code[32];
    std::snprintf(code, sizeof code, "%06x=77", kRomCheatAddress);
    uint32_t g = Create("ROM", code);
    CrvActivateCheatGroup(g);
    EXPECT_EQ(CrvReadBusByte(kRomCheatAddress), 0x77);
    // Setting bit 23 reaches a mirror of the same bank, and it must show the patched image byte,
    // not a separate copy.
    EXPECT_EQ(CrvReadBusByte(kRomCheatAddress | 0x800000), 0x77) << "the mirror shows the same image byte";
    CrvDeactivateCheatGroup(g);
    EXPECT_EQ(CrvReadBusByte(kRomCheatAddress), kRomByte);
}

TEST_F(CheatEngine, GlobalSwitch)
{
    Memory.WorkRAM[0x30] = 1;
    Memory.WorkRAM[0x31] = 1;
    uint32_t before = Create("On before", "7e0030=0a");
    CrvActivateCheatGroup(before);
    ASSERT_EQ(Memory.WorkRAM[0x30], 0x0A);

    // Suspending restores the original byte but keeps each group's enabled flag, so resuming can
    // reapply them.
    CrvSuspendCheats();
    EXPECT_EQ(Memory.WorkRAM[0x30], 1) << "suspending takes the byte back";
    EXPECT_TRUE(Cheat.Groups[before].Enabled) << "and keeps the group's mark";
    uint32_t during = Create("On while off", "7e0031=0b");
    // A group switched on while cheats are suspended must not be written, not even by the refresh.
    CrvActivateCheatGroup(during);
    CrvReapplyCheats();
    EXPECT_EQ(Memory.WorkRAM[0x31], 1) << "nothing is written while the switch is off";

    // Resuming writes the groups that were already on right away, while the group switched on
    // during the suspension waits for the next refresh.
    CrvResumeCheats();
    EXPECT_EQ(Memory.WorkRAM[0x30], 0x0A) << "written at once";
    EXPECT_EQ(Memory.WorkRAM[0x31], 1) << "written at the next frame end";
    CrvReapplyCheats();
    EXPECT_EQ(Memory.WorkRAM[0x31], 0x0B);
}

TEST_F(CheatEngine, ListOperationsAndIndexesPastTheEnd)
{
    Memory.WorkRAM[0x40] = 4;
    uint32_t a = Create("A", "7e0040=01");
    Create("B", "7e0041=02");
    Create("C", "7e0042=03");
    // A refused code returns -1 and adds no group, so the list keeps its three entries.
    EXPECT_EQ(CrvCreateCheatGroup("Bad", "junk"), -1);
    ASSERT_EQ(Cheat.Groups.size(), 3u);
    CrvActivateCheatGroup(a);

    // Out-of-range indexes change nothing.
    CrvActivateCheatGroup(3);
    // Index 3 is one past the end and 0xFFFFFFFF is the largest index; neither may change the list
    // or memory.
    CrvDeactivateCheatGroup(3);
    CrvRemoveCheatGroup(3);
    CrvActivateCheatGroup(0xFFFFFFFF);
    EXPECT_EQ(CrvUpdateCheatGroup(3, "X", "7e0050=01"), -1);
    ASSERT_EQ(Cheat.Groups.size(), 3u);

    // Removing index 0 shifts B and C down to indexes 0 and 1.
    CrvRemoveCheatGroup(0);
    EXPECT_EQ(Memory.WorkRAM[0x40], 4) << "removing an on group takes its bytes back";
    ASSERT_EQ(Cheat.Groups.size(), 2u);
    EXPECT_EQ(Cheat.Groups[0].Name, "B");
    EXPECT_EQ(Cheat.Groups[1].Name, "C");
}

TEST_F(CheatEngine, UpdateKeepsTheOnStateAndMovesThePatch)
{
    Memory.WorkRAM[0x60] = 6;
    Memory.WorkRAM[0x61] = 6;
    uint32_t g = Create("Old", "7e0060=01");
    CrvActivateCheatGroup(g);
    // The update keeps the group at the same index. Because the group is on, the old code's byte
    // is restored and the new code is applied at once.
    EXPECT_EQ(CrvUpdateCheatGroup(g, "New", "7e0061=02"), static_cast<int32_t>(g));
    EXPECT_EQ(Memory.WorkRAM[0x60], 6);
    EXPECT_EQ(Memory.WorkRAM[0x61], 2);
    EXPECT_TRUE(Cheat.Groups[g].Enabled);
    EXPECT_EQ(Cheat.Groups[g].Name, "New");

    // Removing every group also restores the bytes of those that were on.
    CrvRemoveAllCheatGroups();
    EXPECT_TRUE(Cheat.Groups.empty());
    EXPECT_EQ(Memory.WorkRAM[0x61], 6);
}

TEST_F(CheatEngine, BatteryRamThroughTheBusHandlers)
{
    LoadImage(1);  // 2 KB of battery RAM at $70:0000
    ASSERT_NE(Memory.SRAMMask, 0u);
    Memory.SRAM[0x10] = 0x11;
    // Clearing the dirty flag first lets the test see that a cheat write sets it.
    CPU.SRAMDirty = 0;
    uint32_t g = Create("SRAM", "700010=5a");
    CrvActivateCheatGroup(g);
    EXPECT_EQ(Memory.SRAM[0x10], 0x5A);
    // Reading through the cheat byte access must reach the same battery RAM the cheat wrote.
    EXPECT_EQ(CrvCheatReadByte(0x700010), 0x5A);
    EXPECT_EQ(CPU.SRAMDirty, 1) << "the battery-RAM save follows";
    CrvDeactivateCheatGroup(g);
    EXPECT_EQ(Memory.SRAM[0x10], 0x11);
}

TEST_F(CheatEngine, LinearBatteryRamBlocksReadAndWriteTheSameByte)
{
    // An SA-1 style block of BW-RAM addressed linearly.
    const uint32_t address = 0x432345;
    // Maps the block holding this address to SA-1 battery RAM for this test only. `saved` puts the
    // entry back at the end, and since only `EXPECT`s come between, the restore always runs.
    BlockEntry &entry = Memory.ReadBlockMap[CrvBlockOf(address)];
    const BlockEntry saved = entry;
    entry = BlkSA1SRAM;
    // 0x432345 masked with 0x3FFFF gives 0x32345, the linear offset that both reading and writing
    // must use.
    Memory.SRAM[address & 0x3FFFF] = 0x21;
    EXPECT_EQ(CrvCheatReadByte(address), 0x21);
    CrvCheatWriteByte(0x42, address);
    EXPECT_EQ(Memory.SRAM[address & 0x3FFFF], 0x42);
    EXPECT_EQ(CrvCheatReadByte(address), 0x42);
    entry = saved;
}

}  // namespace
}  // namespace corvid::test
