// Cheats acting on a running game: our test ROM rewrites its lives every
// frame and reads a ROM byte; cheats on both show in what it stores.
#include <gtest/gtest.h>

#include "cheats_fixture.h"

namespace corvid::test {
namespace {

constexpr uint32_t kSeen = 0x0011, kRomSeen = 0x0012, kFrames = 0x0013;

class CheatsROM : public ::testing::Test {
protected:
    void TearDown() override { CrvRemoveAllCheatGroups(); }
    Host host;
};

TEST_F(CheatsROM, CheatsFromTheListAndFromTheCheatFileActOnTheGame)
{
    CrvResumeCheats();
    ASSERT_TRUE(host.loadROM(CORVID_TEST_ROM_DIR "/cheat_target.sfc"));
    host.runFrames(4);
    ASSERT_GE(Memory.WorkRAM[kFrames], 2) << "the program did not reach its loop";
    EXPECT_EQ(Memory.WorkRAM[kSeen], 5);
    EXPECT_EQ(Memory.WorkRAM[kRomSeen], 0x11);

    // Lives in the Pro Action Replay form, the ROM byte as address=value.
    const int32_t lives = CrvCreateCheatGroup("Lives", "7E001063");
    const int32_t rom = CrvCreateCheatGroup("ROM", "018000=77");
    ASSERT_GE(lives, 0);
    ASSERT_GE(rom, 0);
    CrvActivateCheatGroup(static_cast<uint32_t>(lives));
    CrvActivateCheatGroup(static_cast<uint32_t>(rom));
    host.runFrames(3);
    EXPECT_EQ(Memory.WorkRAM[kSeen], 0x63) << "re-applied after every frame the game overwrote it";
    EXPECT_EQ(Memory.WorkRAM[kRomSeen], 0x77);

    CrvDeactivateCheatGroup(static_cast<uint32_t>(lives));
    CrvDeactivateCheatGroup(static_cast<uint32_t>(rom));
    host.runFrames(3);
    EXPECT_EQ(Memory.WorkRAM[kSeen], 5);
    EXPECT_EQ(Memory.WorkRAM[kRomSeen], 0x11);

    // The ROM's cheat file is read at the next load and its cheat applied.
    CrvActivateCheatGroup(static_cast<uint32_t>(lives));
    const std::string cht = (host.tempDir() / "cheat_target.cht").string();
    ASSERT_TRUE(CrvWriteCheatFile(cht));
    CrvRemoveAllCheatGroups();
    ASSERT_TRUE(host.loadROM(CORVID_TEST_ROM_DIR "/cheat_target.sfc"));
    ASSERT_EQ(Cheat.Groups.size(), 2u);
    EXPECT_TRUE(Cheat.Groups[0].Enabled);
    EXPECT_FALSE(Cheat.Groups[1].Enabled);
    host.runFrames(4);
    EXPECT_EQ(Memory.WorkRAM[kSeen], 0x63);
    EXPECT_EQ(Memory.WorkRAM[kRomSeen], 0x11);
}

}  // namespace
}  // namespace corvid::test
