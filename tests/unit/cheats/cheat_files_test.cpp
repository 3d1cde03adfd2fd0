// Cheat files (markup and legacy binary), what a save does with them, and
// the cheat database.
#include <gtest/gtest.h>

#include <cstdio>

#include "bridge/hooks.h"
#include "cheats_fixture.h"

namespace corvid::test {
namespace {

using CheatFiles = CheatFixture;

std::string Hex(const uint8_t *bytes, int n, bool upper)
{
    std::string out;
    char two[3];
    for (int i = 0; i < n; i++) {
        std::snprintf(two, sizeof two, upper ? "%02X" : "%02x", bytes[i]);
        out += two;
    }
    return out;
}

// (enabled, name, codes) of every group, as the frontend lists them.
std::string ListGroups()
{
    std::string out;
    for (const CheatGroup &g : Cheat.Groups)
        out += std::string(g.Enabled ? "+" : "-") + g.Name + "|" + CrvFormatCheatGroupCodes(g) + ";";
    return out;
}

TEST_F(CheatFiles, WrittenExactlyAndReadBackTheSame)
{
    Memory.WorkRAM[0x10] = 1;
    ASSERT_EQ(CrvCreateCheatGroup("Infinite lives", "7E001009"), 0);
    ASSERT_EQ(CrvCreateCheatGroup("Two", "7e0011=01+7e0012=02?03"), 1);
    CrvActivateCheatGroup(0);
    ASSERT_TRUE(CrvWriteCheatFile(cheatFile().string()));
    EXPECT_EQ(ReadWholeFile(cheatFile()),
              "cheat\n  name: Infinite lives\n  code: 7e0010=09\n  enable\n\n"
              "cheat\n  name: Two\n  code: 7e0011=01+7e0012=02?03\n\n");

    const std::string before = ListGroups();
    CrvRemoveAllCheatGroups();
    EXPECT_EQ(Memory.WorkRAM[0x10], 1);
    ASSERT_TRUE(CrvReadCheatFile(cheatFile().string()));
    EXPECT_EQ(ListGroups(), before);
    EXPECT_EQ(Memory.WorkRAM[0x10], 9) << "an enabled cheat is applied on reading";
    EXPECT_TRUE(host.messages().empty());

    // Reading the same file again adds nothing.
    ASSERT_TRUE(CrvReadCheatFile(cheatFile().string()));
    EXPECT_EQ(ListGroups(), before);
}

TEST_F(CheatFiles, LineBreaksInANameCannotAddNodes)
{
    ASSERT_GE(CrvCreateCheatGroup("a\n  code: 7e0000=01\ncheat\n  name:\tb\r", "7e0010=02"), 0);
    ASSERT_TRUE(CrvWriteCheatFile(cheatFile().string()));
    CrvRemoveAllCheatGroups();
    ASSERT_TRUE(CrvReadCheatFile(cheatFile().string()));
    EXPECT_EQ(ListGroups(), "-a   code: 7e0000=01 cheat   name: b|7e0010=02;");
}

TEST_F(CheatFiles, ReaderForms)
{
    WriteWholeFile(cheatFile(),
                   "cheat name=Lives code=7e0dbe=09 enable\n"
                   "CHEAT\n  code: 7e0020=01\n  enable: no\n"
                   "cheat\n  name: Same code, other name\n  code: 7e0dbe=09\n"
                   "cheat\n  name: Lives\n  code: 7e0dbe=0a\n"
                   "cheat\n  name: Lives\n  code: 7E0DBE09\n"  // a copy of the first
                   "other\n  code: 7e0030=01\n"
                   "cheat\n  name:  padded name //comment\n  code: 7e0040=01\n");
    ASSERT_TRUE(CrvReadCheatFile(cheatFile().string()));
    EXPECT_EQ(ListGroups(),
              "+Lives|7e0dbe=09;+|7e0020=01;-Same code, other name|7e0dbe=09;-Lives|7e0dbe=0a;-padded name|7e0040=01;");
    EXPECT_TRUE(host.messages().empty());
}

TEST_F(CheatFiles, LegacyBinaryRecords)
{
    std::string bytes(28 * 3 + 1, '\0');
    auto record = [&](int i, uint8_t flags, uint8_t byte, uint32_t address, const char *name) {
        char *r = &bytes[28 * i];
        r[0] = static_cast<char>(flags);
        r[1] = static_cast<char>(byte);
        r[2] = static_cast<char>(address);
        r[3] = static_cast<char>(address >> 8);
        r[4] = static_cast<char>(address >> 16);
        std::snprintf(r + 8, 20, "%s", name);
    };
    record(0, 0x00, 0x05, 0x7E0010, "On");
    record(1, 0x04, 0xFF, 0x7E0011, "Off");
    record(2, 0x00, 0x01, 0x000000, "Nowhere");
    WriteWholeFile(cheatFile(), bytes.substr(0, 56));
    ASSERT_TRUE(CrvReadCheatFile(cheatFile().string()));
    EXPECT_EQ(ListGroups(), "+On|7e0010=05;-Off|7e0011=ff;");
    EXPECT_EQ(Memory.WorkRAM[0x10], 5);
    EXPECT_TRUE(host.messages().empty());

    CrvRemoveAllCheatGroups();
    WriteWholeFile(cheatFile(), bytes.substr(0, 57));
    ASSERT_TRUE(CrvReadCheatFile(cheatFile().string()));
    EXPECT_EQ(ListGroups(), "+On|7e0010=05;-Off|7e0011=ff;") << "57 bytes: two records";

    CrvRemoveAllCheatGroups();
    WriteWholeFile(cheatFile(), bytes.substr(0, 84));
    ASSERT_TRUE(CrvReadCheatFile(cheatFile().string()));
    EXPECT_EQ(ListGroups(), "+On|7e0010=05;-Off|7e0011=ff;") << "a record at address 0 is skipped";
}

TEST_F(CheatFiles, SavingAnEmptyList)
{
    // No file, nothing to save.
    EXPECT_TRUE(CrvWriteCheatFile(cheatFile().string()));
    EXPECT_FALSE(std::filesystem::exists(cheatFile()));

    // A file whose cheats the user then removed goes away.
    WriteWholeFile(cheatFile(), "cheat\n  code: 7e0010=01\n");
    ASSERT_TRUE(CrvReadCheatFile(cheatFile().string()));
    CrvRemoveCheatGroup(0);
    EXPECT_TRUE(CrvWriteCheatFile(cheatFile().string()));
    EXPECT_FALSE(std::filesystem::exists(cheatFile()));

    // A file read as empty is left alone by a save with nothing in the list.
    WriteWholeFile(cheatFile(), "");
    EXPECT_TRUE(CrvReadCheatFile(cheatFile().string()));
    EXPECT_TRUE(CrvWriteCheatFile(cheatFile().string()));
    EXPECT_TRUE(std::filesystem::exists(cheatFile()));
}

TEST_F(CheatFiles, AFileNotReadWholeIsReportedAndKept)
{
    struct Case {
        const char *what;
        std::string content;
        const char *groups;
    };
    const Case cases[] = {
        {"a cheat without a code", "cheat\n  name: A\n  code: 7e0010=01\ncheat\n  name: B\n", "-A|7e0010=01;"},
        {"a code that does not parse", "cheat\n  name: A\n  code: 7e00101\n", ""},
        {"a cut record", std::string(30, '\0'), ""},
        // Two records long: read as records it would give two nonsense cheats.
        {"text without cheat entries", "Cheat\n  code: 7e0010=01\n  name: two whole records......\n", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CrvRemoveAllCheatGroups();
        host.clearMessages();
        WriteWholeFile(cheatFile(), c.content);
        CrvReadCheatFile(cheatFile().string());
        EXPECT_EQ(ListGroups(), c.groups);
        ASSERT_EQ(host.messages().size(), 1u);
        EXPECT_EQ(host.messages()[0].type, MsgTypeError);
        EXPECT_NE(host.messages()[0].text.find("image.cht cannot be read whole"), std::string::npos)
            << host.messages()[0].text;

        // Neither an emptied list nor new cheats take what the file holds.
        CrvRemoveAllCheatGroups();
        EXPECT_TRUE(CrvWriteCheatFile(cheatFile().string()));
        EXPECT_EQ(ReadWholeFile(cheatFile()), c.content);
        ASSERT_GE(CrvCreateCheatGroup("New", "7e0050=01"), 0);
        EXPECT_FALSE(CrvWriteCheatFile(cheatFile().string()));
        EXPECT_EQ(ReadWholeFile(cheatFile()), c.content);
        ASSERT_EQ(Cheat.Groups.size(), 1u) << "the list stays";
    }

    // A folder where the file should be.
    CrvRemoveAllCheatGroups();
    host.clearMessages();
    std::filesystem::remove(cheatFile());
    std::filesystem::create_directory(cheatFile());
    EXPECT_FALSE(CrvReadCheatFile(cheatFile().string()));
    EXPECT_EQ(host.messages().size(), 1u);
    EXPECT_TRUE(Cheat.Groups.empty());
}

TEST_F(CheatFiles, AFailedWriteKeepsTheOldFileAndTheList)
{
    WriteWholeFile(cheatFile(), "old");
    ASSERT_GE(CrvCreateCheatGroup("A", "7e0010=01"), 0);
    EXPECT_FALSE(CrvWriteCheatFile((host.tempDir() / "missing" / "image.cht").string()));
    EXPECT_EQ(Cheat.Groups.size(), 1u);
    // What a save leaves beside the file: nothing.
    ASSERT_TRUE(CrvWriteCheatFile(cheatFile().string()));
    int entries = 0;
    for (const auto &entry : std::filesystem::directory_iterator(host.tempDir()))
        entries += entry.path().filename().string().rfind("image.cht", 0) == 0;
    EXPECT_EQ(entries, 1);
}

TEST_F(CheatFiles, DatabaseLookedUpByTheCartridgeDigest)
{
    const std::string lower = Hex(Memory.ImageSHA256, 32, false);
    const std::string upper = Hex(Memory.ImageSHA256, 32, true);
    const std::filesystem::path db = host.tempDir() / "cheats.bml";
    WriteWholeFile(db, "cartridge sha256=" + std::string(64, '0') +
                           "\n  cheat\n    name: Other game\n    code: 7e0001=01\n"
                           "Cartridge sha256=" +
                           upper +
                           "\n  name: Ours\n"
                           "  cheat\n    name: Lives\n    code: 7e0010=09\n    enable\n"
                           "  cheat\n    name: Broken\n    code: nonsense\n"
                           "cartridge\n  sha256: " +
                           lower + "\n  cheat\n    name: Second copy\n    code: 7e0011=01\n");
    EXPECT_EQ(CrvImportCheatDatabase(db.string()), 0);
    EXPECT_EQ(ListGroups(), "+Lives|7e0010=09;") << "the first matching cartridge only";
    EXPECT_EQ(host.messages().size(), 1u) << "the broken cheat is reported";
    EXPECT_EQ(CrvImportCheatDatabase(db.string()), 0);
    EXPECT_EQ(ListGroups(), "+Lives|7e0010=09;") << "importing again adds nothing";

    WriteWholeFile(db, "cartridge sha256=" + std::string(64, 'f') + "\n  cheat\n    code: 7e0001=01\n");
    EXPECT_EQ(CrvImportCheatDatabase(db.string()), -2);
    EXPECT_EQ(CrvImportCheatDatabase((host.tempDir() / "none.bml").string()), -1);
    EXPECT_EQ(Cheat.Groups.size(), 1u);
}

}  // namespace
}  // namespace corvid::test
