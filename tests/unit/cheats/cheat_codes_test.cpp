// Cheat code texts: every syntax, the invalid forms, splitting and the
// canonical text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/cheats.h"

namespace corvid::test {
namespace {

// A table row: an address of 0 marks text that must be refused, and `compare` is checked only when
// `conditional` is true.
struct CodeCase {
    const char *text;
    uint32_t address;  // 0: invalid
    uint8_t byte;
    bool conditional;
    uint8_t compare;
    const char *canonical;
};

// The rows cover the accepted spellings. The canonical form is lower case with at least six
// address digits ("10=1" becomes 000010=01), while an address wider than six digits keeps all of
// them. Address 0 is refused however it is written, and so are seven packed digits or a Game Genie
// code with a bad letter or separator.
const CodeCase kCodeCases[] = {
    {"DF47-0915", 0x192D35, 0x01, false, 0, "192d35=01"},
    {"df47-0915", 0x192D35, 0x01, false, 0, "192d35=01"},
    {"7E0DBE05", 0x7E0DBE, 0x05, false, 0, "7e0dbe=05"},
    {"7e0010 = 03 ? 09", 0x7E0010, 0x09, true, 0x03, "7e0010=03?09"},
    {"7e0010/03/09", 0x7E0010, 0x09, true, 0x03, "7e0010=03?09"},
    {"7e0010=03?09", 0x7E0010, 0x09, true, 0x03, "7e0010=03?09"},
    {"7e0010:09", 0x7E0010, 0x09, false, 0, "7e0010=09"},
    {"7e0010/09", 0x7E0010, 0x09, false, 0, "7e0010=09"},
    {"7E0010 = 09", 0x7E0010, 0x09, false, 0, "7e0010=09"},
    {"0x7e0010=0x109 trailing", 0x7E0010, 0x09, false, 0, "7e0010=09"},  // low 8 bits, the rest ignored
    {"10=1", 0x10, 0x01, false, 0, "000010=01"},
    {"1000000=01", 0x1000000, 0x01, false, 0, "1000000=01"},
    {"0=05", 0, 0, false, 0, ""},
    {"000000=05", 0, 0, false, 0, ""},
    {"7E0DBE5", 0, 0, false, 0, ""},
    {"DF47-09G5", 0, 0, false, 0, ""},
    {"DF47 0915", 0, 0, false, 0, ""},
    {"DF47-091", 0, 0, false, 0, ""},
    {"junk", 0, 0, false, 0, ""},
    {"", 0, 0, false, 0, ""},
};

TEST(CheatCodes, EveryFormParsesToItsCodeAndCanonicalText)
{
    for (const CodeCase &c : kCodeCases) {
        SCOPED_TRACE(c.text);
        CheatCode code = CrvParseCheatCode(c.text);
        EXPECT_EQ(code.Address, c.address);
        // A code that has just been parsed is always off and never counts its condition as met,
        // whatever the text says.
        EXPECT_FALSE(code.Enabled);
        EXPECT_FALSE(code.ConditionMet);
        // Refused text must normalize to an empty string, not to a partial code.
        if (!c.address) {
            EXPECT_EQ(CrvNormalizeCheatCodes(c.text), "");
            continue;
        }
        EXPECT_EQ(code.Byte, c.byte);
        EXPECT_EQ(code.Conditional, c.conditional);
        if (c.conditional) {
            EXPECT_EQ(code.CompareByte, c.compare);
        }
        EXPECT_EQ(CrvFormatCheatCode(code), c.canonical);
        EXPECT_EQ(CrvNormalizeCheatCodes(c.text), c.canonical);
        // The canonical text is itself a code with the same meaning.
        CheatCode again = CrvParseCheatCode(c.canonical);
        // Round trip: the canonical text must parse back to the same address, byte, condition and
        // compare byte.
        EXPECT_EQ(again.Address, code.Address);
        EXPECT_EQ(again.Byte, code.Byte);
        EXPECT_EQ(again.Conditional, code.Conditional);
        EXPECT_EQ(again.CompareByte, code.CompareByte);
    }
}

TEST(CheatCodes, GameGenieDecoding)
{
    uint32_t address = 0;
    uint8_t byte = 0;
    ASSERT_TRUE(CrvDecodeGameGenieCode("DF47-0915", address, byte));
    EXPECT_EQ(address, 0x192D35u);
    EXPECT_EQ(byte, 0x01);
    // Each letter alone in the top place gives its value as the byte.
    const char letters[] = "DF4709156BC8A23E";
    // `letters[v]` must decode to the value v. Since 'D' is the letter for 0, a code of one letter
    // followed by seven D's gives that letter's value in the high nibble of the byte and an
    // address of 0.
    for (int v = 0; v < 16; v++) {
        std::string text = std::string(1, letters[v]) + "DDD-DDDD";
        ASSERT_TRUE(CrvDecodeGameGenieCode(text, address, byte)) << text;
        EXPECT_EQ(byte >> 4, v) << text;
        EXPECT_EQ(address, 0u) << text;
    }
    // One digit too many, or the dash in the wrong place, must both be refused.
    EXPECT_FALSE(CrvDecodeGameGenieCode("DF47-09150", address, byte));
    EXPECT_FALSE(CrvDecodeGameGenieCode("DF470-915", address, byte));
}

TEST(CheatCodes, CodeTextSplitsAtPlusAndDropsInvalidPieces)
{
    const std::string text = "7e0010=05+ +7e0011=06++junk";
    // Pieces are trimmed. A piece of only blanks survives as an empty string, but an empty piece
    // between "++" is dropped, as the second example shows at both ends.
    EXPECT_EQ(CrvSplitText(text, '+'), (std::vector<std::string>{"7e0010=05", "", "7e0011=06", "junk"}));
    EXPECT_EQ(CrvSplitText("+\t a b \r\n+", '+'), (std::vector<std::string>{"a b"}));
    EXPECT_TRUE(CrvSplitText("", '+').empty());

    // The group keeps only the two codes that parse, and a new group starts off.
    CheatGroup group = CrvMakeCheatGroup("Two", text);
    ASSERT_EQ(group.Codes.size(), 2u);
    EXPECT_FALSE(group.Enabled);
    EXPECT_EQ(CrvFormatCheatGroupCodes(group), "7e0010=05+7e0011=06");
    EXPECT_EQ(CrvNormalizeCheatCodes(text), "7e0010=05+7e0011=06");
    // When no piece parses, the normalized text is empty.
    EXPECT_EQ(CrvNormalizeCheatCodes("junk++0=1"), "");
    EXPECT_EQ(CrvFormatCheatGroupCodes(CheatGroup{}), "");
}

}  // namespace
}  // namespace corvid::test
