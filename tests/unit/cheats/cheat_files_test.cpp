// Cheat files (markup and legacy binary), what a save does with them, and
// the cheat database.
#include <gtest/gtest.h>

#include <cstdio>

#include "bridge/hooks.h"
#include "cheats_fixture.h"

namespace corvid::test {
namespace {

using CheatFiles = CheatFixture;

// Prints n bytes as two hex digits each, in lower or upper case; {0xAB, 0x01} gives "ab01" or
// "AB01".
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
    // Builds one string for the whole list, such as "+Lives|7e0010=09;", so that order, on/off
    // state, names and codes are compared all at once.
    std::string out;
    for (const CheatGroup &g : Cheat.Groups)
        out += std::string(g.Enabled ? "+" : "-") + g.Name + "|" + CrvFormatCheatGroupCodes(g) + ";";
    return out;
}

TEST_F(CheatFiles, WrittenExactlyAndReadBackTheSame)
{
    // Starting the byte at 1 lets the test see that the enabled cheat is applied when the file is
    // read.
    Memory.WorkRAM[0x10] = 1;
    // The packed form 7E001009 must be saved in its canonical form, 7e0010=09.
    ASSERT_EQ(CrvCreateCheatGroup("Infinite lives", "7E001009"), 0);
    ASSERT_EQ(CrvCreateCheatGroup("Two", "7e0011=01+7e0012=02?03"), 1);
    CrvActivateCheatGroup(0);
    ASSERT_TRUE(CrvWriteCheatFile(cheatFile().string()));
    // The exact layout: a "cheat" line, then the name and code indented by two spaces, "enable"
    // only for groups that are on, and a blank line after each entry.
    EXPECT_EQ(ReadWholeFile(cheatFile()),
              "cheat\n  name: Infinite lives\n  code: 7e0010=09\n  enable\n\n"
              "cheat\n  name: Two\n  code: 7e0011=01+7e0012=02?03\n\n");

    const std::string before = ListGroups();
    CrvRemoveAllCheatGroups();
    // Removing every group restores the byte to 1, so the 9 seen after reading comes from the
    // file.
    EXPECT_EQ(Memory.WorkRAM[0x10], 1);
    ASSERT_TRUE(CrvReadCheatFile(cheatFile().string()));
    EXPECT_EQ(ListGroups(), before);
    EXPECT_EQ(Memory.WorkRAM[0x10], 9) << "an enabled cheat is applied on reading";
    EXPECT_TRUE(host.messages().empty());

    // Reading the same file again adds nothing.
    ASSERT_TRUE(CrvReadCheatFile(cheatFile().string()));
    // A group identical in name and codes to one already listed is not added a second time.
    EXPECT_EQ(ListGroups(), before);
}

// Every name the list can hold comes back from the file as it was, and
// the file it makes is read whole (a second save writes the same bytes).
TEST_F(CheatFiles, NamesReadBackAsTheyWere)
{
    // A name holding all 256 byte values, including NUL, CR and LF.
    std::string every_byte;
    for (int c = 0; c < 256; c++)
        every_byte += static_cast<char>(c);
    // The names include ones that look like comments, quotes, escapes, BOMs, invalid UTF-8, an
    // embedded NUL and line breaks that could forge new entries. Each must round-trip exactly and
    // without any message.
    const std::string names[] = {
        "Infinite lives",
        "",
        "a // b",
        "http://example/",
        "///",
        "/",
        "a/",
        "  leading blanks",
        "trailing blanks \t",
        "\tTab first",
        "tab\tinside",
        "\"quoted\"",
        "\"",
        "back\\slash",
        "\\x41 is not A",
        "\\\\",
        "line\nbreak\n  code: 7e0000=01\ncheat\n  name: b\r",
        "cr\r",
        std::string("nul\0inside", 10),
        "name: colon",
        "=equals",
        "\xEF\xBB\xBF"
        "mark first",
        "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC",
        "\xFF\xFE"
        "bytes",
        every_byte,
    };
    for (const std::string &name : names) {
        SCOPED_TRACE(testing::PrintToString(name));
        CrvRemoveAllCheatGroups();
        host.clearMessages();
        ASSERT_GE(CrvCreateCheatGroup(name, "7e0010=02"), 0);
        ASSERT_TRUE(CrvWriteCheatFile(cheatFile().string()));
        const std::string written = ReadWholeFile(cheatFile());
        CrvRemoveAllCheatGroups();
        ASSERT_TRUE(CrvReadCheatFile(cheatFile().string()));
        ASSERT_EQ(Cheat.Groups.size(), 1u) << written;
        EXPECT_EQ(Cheat.Groups[0].Name, name) << written;
        EXPECT_TRUE(host.messages().empty()) << host.messages()[0].text;
        // A second save must write the same bytes as the first, which shows the written form reads
        // back whole.
        ASSERT_TRUE(CrvWriteCheatFile(cheatFile().string()));
        EXPECT_EQ(ReadWholeFile(cheatFile()), written);
    }
    // A name the reader takes as it stands is written as it stands.
    CrvRemoveAllCheatGroups();
    // A name with a colon, parentheses and a tab needs no special form, and the expected file
    // shows it verbatim.
    ASSERT_GE(CrvCreateCheatGroup("Lives: 9 (tab\there)", "7e0010=02"), 0);
    ASSERT_TRUE(CrvWriteCheatFile(cheatFile().string()));
    EXPECT_EQ(ReadWholeFile(cheatFile()), "cheat\n  name: Lives: 9 (tab\there)\n  code: 7e0010=02\n\n");
}

TEST_F(CheatFiles, ReaderForms)
{
    // One-line attributes, an upper-case "CHEAT", "enable: no", CR LF endings, spaces around code
    // parts, and an exact copy of the first entry, written in packed form.
    WriteWholeFile(cheatFile(),
                   "cheat name=Lives code=7e0dbe=09 enable\n"
                   "CHEAT\n  code: 7e0020=01\n  enable: no\n"
                   "cheat\n  name: Same code, other name\n  code: 7e0dbe=09\n"
                   "cheat\n  name: Lives\n  code: 7e0dbe=0a\n"
                   "cheat\n  name: Lives\n  code: 7E0DBE09\n"  // a copy of the first
                   "cheat\r\n  name:  padded name \r\n  code: 7e0040 = 01 + 7e0041/02/03\r\n");
    ASSERT_TRUE(CrvReadCheatFile(cheatFile().string()));
    // "CHEAT" is read like "cheat", and an "enable" key with the value "no" still turns its group
    // on. Only the exact copy is dropped: the same code under another name and the same name with
    // another code both stay. The padded name is trimmed.
    EXPECT_EQ(ListGroups(),
              "+Lives|7e0dbe=09;+|7e0020=01;-Same code, other name|7e0dbe=09;-Lives|7e0dbe=0a;"
              "-padded name|7e0040=01+7e0041=02?03;");
    EXPECT_TRUE(host.messages().empty());
}

TEST_F(CheatFiles, LegacyBinaryRecords)
{
    // Three 28-byte records and one spare byte. Each record, as the lambda fills it, has flags at
    // 0, the byte at 1, a little-endian address at 2 to 4 and a NUL-terminated name of up to 20
    // bytes from offset 8.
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
    // The expected "-Off" shows that flag 0x04 turns a record off, while flags 0 leave it on.
    record(1, 0x04, 0xFF, 0x7E0011, "Off");
    record(2, 0x00, 0x01, 0x000000, "Nowhere");
    // 56 bytes is exactly two records.
    WriteWholeFile(cheatFile(), bytes.substr(0, 56));
    ASSERT_TRUE(CrvReadCheatFile(cheatFile().string()));
    EXPECT_EQ(ListGroups(), "+On|7e0010=05;-Off|7e0011=ff;");
    EXPECT_EQ(Memory.WorkRAM[0x10], 5);
    EXPECT_TRUE(host.messages().empty());

    CrvRemoveAllCheatGroups();
    // One byte beyond two whole records is ignored rather than treated as a broken record.
    WriteWholeFile(cheatFile(), bytes.substr(0, 57));
    ASSERT_TRUE(CrvReadCheatFile(cheatFile().string()));
    EXPECT_EQ(ListGroups(), "+On|7e0010=05;-Off|7e0011=ff;") << "57 bytes: two records";

    CrvRemoveAllCheatGroups();
    // 84 bytes is three records, and the third, at address 0, must be skipped.
    WriteWholeFile(cheatFile(), bytes.substr(0, 84));
    ASSERT_TRUE(CrvReadCheatFile(cheatFile().string()));
    EXPECT_EQ(ListGroups(), "+On|7e0010=05;-Off|7e0011=ff;") << "a record at address 0 is skipped";
}

TEST_F(CheatFiles, SavingAnEmptyList)
{
    // No file, nothing to save.
    EXPECT_TRUE(CrvWriteCheatFile(cheatFile().string()));
    // With no file and nothing to save, the save succeeds without creating one.
    EXPECT_FALSE(std::filesystem::exists(cheatFile()));

    // A file whose cheats the user then removed goes away.
    WriteWholeFile(cheatFile(), "cheat\n  code: 7e0010=01\n");
    ASSERT_TRUE(CrvReadCheatFile(cheatFile().string()));
    CrvRemoveCheatGroup(0);
    // A file read with cheats in it, whose list is now empty, must be deleted by the save.
    EXPECT_TRUE(CrvWriteCheatFile(cheatFile().string()));
    EXPECT_FALSE(std::filesystem::exists(cheatFile()));

    // A file read as empty is left alone by a save with nothing in the list.
    WriteWholeFile(cheatFile(), "");
    EXPECT_TRUE(CrvReadCheatFile(cheatFile().string()));
    EXPECT_TRUE(CrvWriteCheatFile(cheatFile().string()));
    // A file that held no cheats when read is not deleted by a save of an empty list.
    EXPECT_TRUE(std::filesystem::exists(cheatFile()));
}

// Encodes each ASCII character as two bytes with a zero high byte, in either byte order,
// optionally preceded by the matching mark; "ab" little-endian without a mark is 'a', 0, 'b', 0.
std::string Utf16(const std::string &ascii, bool big_endian, bool mark)
{
    std::string out = mark ? (big_endian ? "\xFE\xFF" : "\xFF\xFE") : "";
    for (char c : ascii) {
        out += big_endian ? '\0' : c;
        out += big_endian ? c : '\0';
    }
    return out;
}

// Files as users' editors and older programs leave them. A file read whole
// loads silently and the next save writes the list over it; any other is
// reported once, naming the file and the line, and is never written over
// or deleted in the session, so nothing it holds is lost.
TEST_F(CheatFiles, DamagedAndUnusualFiles)
{
    // The one group written out in full; a file that reads whole must afterwards be saved as
    // exactly this text plus the trailing blank line.
    const std::string markup = "cheat\n  name: Lives\n  code: 7e0010=01\n  enable\n";
    struct Case {
        const char *what;
        std::string content;
        const char *groups;
        const char *problem;  // null: read whole
    };
    // Some damaged files still yield the cheats that parse. "a byte too large" keeps only the low
    // byte 23 yet is still reported. Thirty NUL bytes hold one 28-byte record plus a stub. The
    // text in the last case is long enough to pass for two records, so it must be refused rather
    // than read as records.
    const Case cases[] = {
        {"a UTF-8 byte-order mark", "\xEF\xBB\xBF" + markup, "+Lives|7e0010=01;", nullptr},
        {"CR LF line ends", "cheat\r\n  name: Lives\r\n  code: 7e0010=01\r\n  enable\r\n", "+Lives|7e0010=01;",
         nullptr},
        {"UTF-16 with its mark", Utf16(markup, false, true), "", "it is UTF-16 text"},
        {"UTF-16 without a mark", Utf16(markup, false, false), "", "it is UTF-16 text"},
        {"UTF-16, big-endian", Utf16(markup, true, true), "", "it is UTF-16 text"},
        {"a name cut at a comment", "cheat\n  name: a // b\n  code: 7e0010=01\n", "-a|7e0010=01;", "line 2: a comment"},
        {"a comment line", "// mine\ncheat\n  code: 7e0010=01\n", "-|7e0010=01;", "line 1: a comment"},
        {"an entry it does not know", "cheat\n  code: 7e0010=01\nfolder\n  code: 7e0030=01\n", "-|7e0010=01;",
         "line 3: an entry \"folder\" it does not know"},
        {"a misspelt key", "cheat\n  nmae: Lives\n  code: 7e0010=01\n", "-|7e0010=01;",
         "line 2: a key \"nmae\" it does not know"},
        {"a bad part of a multi-code", "cheat\n  name: A\n  code: 7e0010=01+junk\n", "-A|7e0010=01;",
         "line 3: a code \"junk\" that does not parse"},
        {"text after a code", "cheat\n  name: A\n  code: 7e0010=01 lives\n", "-A|7e0010=01;",
         "line 3: a code \"7e0010=01 lives\" that does not parse"},
        {"a byte too large", "cheat\n  name: A\n  code: 7e0010=123\n", "-A|7e0010=23;",
         "line 3: a code \"7e0010=123\" that does not parse"},
        {"a second code", "cheat\n  code: 7e0010=01\n  code: 7e0011=02\n", "-|7e0010=01;", "line 3: a second \"code\""},
        {"lines under a key", "cheat\n  code: 7e0010=01\n    note: x\n", "-|7e0010=01;",
         "line 3: lines under \"code\" it does not read"},
        {"an unclosed quote", "cheat name=\"Lives code=7e0010=01\n", "", "line 1: text it does not read"},
        {"a value on the cheat line", "cheat: x\n  code: 7e0010=01\n", "-|7e0010=01;", "line 1: text it does not read"},
        {"a cheat without a code", "cheat\n  name: A\n  code: 7e0010=01\ncheat\n  name: B\n", "-A|7e0010=01;",
         "line 4: a cheat without a code"},
        {"a code that does not parse", "cheat\n  name: A\n  code: 7e00101\n", "",
         "line 3: a code \"7e00101\" that does not parse"},
        {"a cut record", std::string(30, '\0'), "", "it ends inside a record"},
        // Two records long: read as records it would give two nonsense cheats.
        {"text without cheat entries", "Cheat\n  code: 7e0010=01\n  name: two whole records......\n", "",
         "no \"cheat\" entries in it"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CrvRemoveAllCheatGroups();
        host.clearMessages();
        WriteWholeFile(cheatFile(), c.content);
        // The return value is ignored because it differs between cases; the list and the messages
        // carry the checks.
        CrvReadCheatFile(cheatFile().string());
        EXPECT_EQ(ListGroups(), c.groups);
        if (!c.problem) {
            EXPECT_TRUE(host.messages().empty()) << host.messages()[0].text;
            ASSERT_TRUE(CrvWriteCheatFile(cheatFile().string()));
            EXPECT_EQ(ReadWholeFile(cheatFile()), markup + "\n") << "a save writes the list";
            continue;
        }
        // Exactly one error message must appear, naming the file and starting the problem with the
        // expected words.
        ASSERT_EQ(host.messages().size(), 1u);
        EXPECT_EQ(host.messages()[0].type, MsgTypeError);
        EXPECT_NE(host.messages()[0].text.find("image.cht cannot be read whole (" + std::string(c.problem)),
                  std::string::npos)
            << host.messages()[0].text;

        // Neither an emptied list nor new cheats take what the file holds.
        CrvRemoveAllCheatGroups();
        // After a damaged read, saving an emptied list still succeeds but must neither delete nor
        // change the file.
        EXPECT_TRUE(CrvWriteCheatFile(cheatFile().string()));
        EXPECT_EQ(ReadWholeFile(cheatFile()), c.content);
        ASSERT_GE(CrvCreateCheatGroup("New", "7e0050=01"), 0);
        // Saving new cheats over a damaged file is refused and returns false, and the file and the
        // list both stay as they were.
        EXPECT_FALSE(CrvWriteCheatFile(cheatFile().string()));
        EXPECT_EQ(ReadWholeFile(cheatFile()), c.content);
        ASSERT_EQ(Cheat.Groups.size(), 1u) << "the list stays";
    }

    // A folder where the file should be.
    CrvRemoveAllCheatGroups();
    host.clearMessages();
    std::filesystem::remove(cheatFile());
    std::filesystem::create_directory(cheatFile());
    // A folder in place of the file fails the read with one message and adds no groups.
    EXPECT_FALSE(CrvReadCheatFile(cheatFile().string()));
    EXPECT_EQ(host.messages().size(), 1u);
    EXPECT_TRUE(Cheat.Groups.empty());
}

// Cheats that share one name: each is compared once, not with every other.
// A code text as the reader takes it: whole, or refused with its words.
TEST_F(CheatFiles, CodeProblemsAreTheReadersWords)
{
    // An empty result means the text is accepted. Blank pieces around '+' are ignored, but text
    // with no code at all is reported as a cheat without a code.
    const struct {
        const char *text;
        const char *problem;
    } cases[] = {
        {"7e0010=05", ""},
        {"7e0010 = 03 ? 09+DF47-0915+7E0DBE05", ""},
        {"7e0010=05+ +", ""},
        {"7e0010=1ff", "a code \"7e0010=1ff\" that does not parse"},
        {"7e0010=ff+junk", "a code \"junk\" that does not parse"},
        {"7e0010=03?345", "a code \"7e0010=03?345\" that does not parse"},
        {"", "a cheat without a code"},
        {" + ", "a cheat without a code"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CrvCheatCodeProblem(c.text), c.problem) << c.text;
}

// The loader finds a cheat file in another case; the save goes back to it,
// and one kept unread is named with its reason.
TEST_F(CheatFiles, FileInAnotherCaseIsTheOneWritten)
{
    // IMAGE.CHT differs from `cheatFile()` only in letter case. The save must update it and must
    // not create a second file under the lower-case name.
    const std::filesystem::path upper = host.tempDir() / "IMAGE.CHT";
    WriteWholeFile(upper, "cheat\n  name: Old\n  code: 7e0010=01\n\n");
    ASSERT_TRUE(CrvReadCheatFile(upper.string()));
    std::string path, reason;
    // Nothing is kept after a file that read whole.
    EXPECT_FALSE(CrvCheatFileKept(path, reason));
    ASSERT_EQ(CrvCreateCheatGroup("New", "7e0011=02"), 1);
    ASSERT_TRUE(CrvWriteCheatFile(cheatFile().string()));
    EXPECT_FALSE(std::filesystem::exists(cheatFile()));
    EXPECT_EQ(ReadWholeFile(upper),
              "cheat\n  name: Old\n  code: 7e0010=01\n\ncheat\n  name: New\n  code: 7e0011=02\n\n");

    // A comment line is enough to keep the file, and the reason given names the line and what a
    // save would lose.
    const std::string kept = "// notes\ncheat\n  name: Old\n  code: 7e0010=01\n";
    WriteWholeFile(upper, kept);
    CrvRemoveAllCheatGroups();
    ASSERT_TRUE(CrvReadCheatFile(upper.string()));
    ASSERT_TRUE(CrvCheatFileKept(path, reason));
    EXPECT_EQ(path, upper.string());
    EXPECT_EQ(reason, "line 1: a comment, which the file would lose");
    ASSERT_EQ(CrvCreateCheatGroup("New", "7e0011=02"), 1);
    // With the file kept, the save returns false and neither name is created or changed.
    EXPECT_FALSE(CrvWriteCheatFile(cheatFile().string()));
    EXPECT_FALSE(std::filesystem::exists(cheatFile()));
    EXPECT_EQ(ReadWholeFile(upper), kept);
}

TEST_F(CheatFiles, ManyCheatsOfOneName)
{
    std::string text;
    char line[64];
    // 5000 distinct codes under one name. The last, 0x7E0000 + 4999, is 0x7E1387, and the copy of
    // the entry for i = 5 must be dropped without any message.
    for (int i = 0; i < 5000; i++) {
        std::snprintf(line, sizeof line, "cheat\n  name: Same\n  code: %06x=01\n", 0x7E0000 + i);
        text += line;
    }
    text += "cheat\n  name: Same\n  code: 7e0005=01\n";  // a copy
    WriteWholeFile(cheatFile(), text);
    ASSERT_TRUE(CrvReadCheatFile(cheatFile().string()));
    ASSERT_EQ(Cheat.Groups.size(), 5000u);
    EXPECT_EQ(CrvFormatCheatGroupCodes(Cheat.Groups[4999]), "7e1387=01");
    EXPECT_TRUE(host.messages().empty());
}

TEST_F(CheatFiles, AFailedWriteKeepsTheOldFileAndTheList)
{
    WriteWholeFile(cheatFile(), "old");
    ASSERT_GE(CrvCreateCheatGroup("A", "7e0010=01"), 0);
    // A write into a missing folder fails and leaves the list as it was.
    EXPECT_FALSE(CrvWriteCheatFile((host.tempDir() / "missing" / "image.cht").string()));
    EXPECT_EQ(Cheat.Groups.size(), 1u);
    // What a save leaves beside the file: nothing.
    ASSERT_TRUE(CrvWriteCheatFile(cheatFile().string()));
    // Exactly one entry starting with "image.cht" may remain, so a save leaves no temporary or
    // backup file beside the cheat file.
    int entries = 0;
    for (const auto &entry : std::filesystem::directory_iterator(host.tempDir()))
        entries += entry.path().filename().string().rfind("image.cht", 0) == 0;
    EXPECT_EQ(entries, 1);
}

TEST_F(CheatFiles, DatabaseLookedUpByTheCartridgeDigest)
{
    // Both spellings of the image digest; the database below uses each in a different entry.
    const std::string lower = Hex(Memory.ImageSHA256, 32, false);
    const std::string upper = Hex(Memory.ImageSHA256, 32, true);
    const std::filesystem::path db = host.tempDir() / "cheats.bml";
    // Three cartridge entries: a first one the test expects to be passed over, one spelt
    // "Cartridge" whose digest is an upper-case attribute, and one whose digest is a lower-case
    // child line. Only the working cheat of the second entry may be imported.
    WriteWholeFile(db, "cartridge sha256=" + std::string(64, '0') +
                           "\n  cheat\n    name: Other game\n    code: 7e0001=01\n"
                           "Cartridge sha256=" +
                           upper +
                           "\n  name: Ours\n"
                           "  cheat\n    name: Lives\n    code: 7e0010=09\n    enable\n"
                           "  cheat\n    name: Broken\n    code: nonsense\n"
                           "cartridge\n  sha256: " +
                           lower + "\n  cheat\n    name: Second copy\n    code: 7e0011=01\n");
    // The import returns 0; the broken cheat gives one message and is not added.
    EXPECT_EQ(CrvImportCheatDatabase(db.string()), 0);
    EXPECT_EQ(ListGroups(), "+Lives|7e0010=09;") << "the first matching cartridge only";
    EXPECT_EQ(host.messages().size(), 1u) << "the broken cheat is reported";
    EXPECT_EQ(CrvImportCheatDatabase(db.string()), 0);
    EXPECT_EQ(ListGroups(), "+Lives|7e0010=09;") << "importing again adds nothing";

    WriteWholeFile(db, "cartridge sha256=" + std::string(64, 'f') + "\n  cheat\n    code: 7e0001=01\n");
    // A database the test expects to hold no match gives -2, a missing file gives -1, and neither
    // changes the list.
    EXPECT_EQ(CrvImportCheatDatabase(db.string()), -2);
    EXPECT_EQ(CrvImportCheatDatabase((host.tempDir() / "none.bml").string()), -1);
    EXPECT_EQ(Cheat.Groups.size(), 1u);
}

}  // namespace
}  // namespace corvid::test
