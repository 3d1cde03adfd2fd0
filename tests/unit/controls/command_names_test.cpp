// The command name grammar: what parses, to which kind and payload, and
// what is refused.
#include <cstring>

#include "controls_fixture.h"

namespace corvid::test {
namespace {

using CommandNamesTest = ControlsTest;

// Each valid name must parse with no marks. Its integer form is the kind in the low bits and the
// payload shifted up 32. "AB" matches "A+B", and text after an axis threshold is accepted.
TEST_F(CommandNamesTest, NamesParseToTheirKindAndPayload)
{
    struct Case {
        const char *text;
        uint8_t kind;
        uint32_t payload;
    };
    const Case valid[] = {
        {"None", CmdNone, 0},
        {"Joypad1 A+B", CmdJoypad, 0x80800000},
        {"Joypad1 AB", CmdJoypad, 0x80800000},
        {"Joypad2 Turbo Up+Right+A", CmdJoypad, 0x09800011},
        {"Joypad3 Sticky L+R", CmdJoypad, 0x00300022},
        {"Joypad8 ToggleStickyTurbo Start+Select", CmdJoypad, 0x3000003F},
        {"Joypad1 Axis Left/Right T=50%", CmdJoypadAxis, 0x7F00},
        {"Joypad1 Axis B/X T=12.5% and the rest", CmdJoypadAxis, 0x1F38},
        {"Mouse1 LR", CmdMouse, 0x06},
        {"Mouse2 R", CmdMouse, 0x05},
        {"Superscope AimOffscreen", CmdSuperscope, 0x10},
        {"Superscope AimOffscreen Fire+Cursor", CmdSuperscope, 0x13},
        {"Superscope Fire+ToggleTurbo+Pause", CmdSuperscope, 0x0D},
        {"Superscope AutoFire", CmdSuperscope, 0x20},
        {"Justifier2 AimOffscreen Trigger+Start", CmdJustifier, 0x0F},
        {"Justifier1 Start", CmdJustifier, 0x04},
        {"MacsRifle Trigger", CmdMacsRifle, 0x01},
        {"Pointer Mouse1+Superscope+Justifier1", CmdPointer, 0x0D},
        {"Pointer MacsRifle", CmdPointer, 0x20},
        {"ButtonToPointer 1ul Fast", CmdButtonToPointer, 0x0378},
        {"ButtonToPointer 1r Var", CmdButtonToPointer, 0x0100},
        {"ButtonToPointer 8d Slow", CmdButtonToPointer, 0x002F},
        {"AxisToPointer 2v -Med", CmdAxisToPointer, 0x71},
        {"AxisToPointer 1h Var", CmdAxisToPointer, 0x00},
        {"AxisToButtons 0/255 T=50%", CmdAxisToButtons, 0x00FF007F},
        {"AxisToButtons 12/3 T=100%", CmdAxisToButtons, 0x00030CFF},
        {"SwapJoypads", CmdEmulator, 55},
        {"QuickSave003", CmdEmulator, 32},
        {"BeginRecordingMovie", CmdEmulator, 0},
        {"ToggleTransparency", CmdEmulator, 63},
    };
    for (const Case &c : valid) {
        InputCommand cmd = Parse(c.text);
        EXPECT_EQ(cmd.kind, c.kind) << c.text;
        EXPECT_EQ(cmd.Payload(), c.payload) << c.text;
        EXPECT_EQ(cmd.marks, 0) << c.text;
        EXPECT_EQ(CrvCommandToInteger(cmd), cmd.kind | (static_cast<uint64_t>(c.payload) << 32)) << c.text;
    }
    // The parser is strict. Button lists must follow a fixed order (B+A fails while A+B parses),
    // names are case-sensitive, trailing spaces and extra words are refused, mouse buttons must be
    // written LR rather than L+R, and a multi-command may not hold pointers, None or +/- marks
    // unless the whole braced name is prefixed.
    const char *const invalid[] = {
        "Joypad1 B+A",
        "Joypad1 A+",
        "Joypad1 Toggle A",
        "Joypad1 Turbo",
        "Joypad1 ",
        "Joypad9 A",
        "joypad1 A",
        "Joypad1 A extra",
        "Joypad1 Axis Left/Up T=50%",
        "Joypad1 Axis Left/Right T=05%",
        "Mouse1 L+R",
        "Mouse3 L",
        "Superscope ",
        "Superscope Fire+",
        "Superscope Pause+Fire",
        "Superscope AimOffscreenFire",
        "Justifier1 AimOffscreenTrigger",
        "Justifier1 Start+Trigger",
        "Justifier3 Trigger",
        "MacsRifle Trigger ",
        "Pointer ",
        "Pointer Mouse1+",
        "Pointer Superscope+Mouse1",
        "ButtonToPointer 1 Var",
        "ButtonToPointer 9r Var",
        "ButtonToPointer 1r var",
        "AxisToPointer 1x Var",
        "AxisToButtons 01/2 T=50%",
        "AxisToButtons 256/2 T=50%",
        "AxisToButtons 0/2 T=50",
        "MULTI#0",
        "{}",
        "{Joypad1 A;}",
        "{Joypad1 A,{Joypad1 B}}",
        "{Pointer Mouse1}",
        "{None}",
        "{+Joypad1 A}",
        "+{Joypad1 A}",
        "pause",
        "Pause ",
        "",
    };
    for (const char *text : invalid)
        EXPECT_EQ(Parse(text).kind, CmdInvalid) << '"' << text << '"';
    // A null name gives an invalid command rather than a crash.
    EXPECT_EQ(CrvParseCommandName(nullptr).kind, CmdInvalid);
}

TEST_F(CommandNamesTest, MultiCommandsGetTableIndexes)
{
    // Each braced name adds a table entry and gets its index as payload, and MULTI#n names an
    // existing entry. With three entries (0 to 2), MULTI#3 is refused; after the clear even
    // MULTI#0 is.
    EXPECT_EQ(Parse("{Joypad1 A;Joypad1 B}").Payload(), 0u);
    EXPECT_EQ(Parse("+{+Joypad1 Start;-Joypad1 Start}").Payload(), 1u);
    EXPECT_EQ(Parse("{Joypad1 A,MULTI#1;Pause}").Payload(), 2u);
    InputCommand by_index = Parse("MULTI#1");
    EXPECT_EQ(by_index.kind, CmdMulti);
    EXPECT_EQ(by_index.Payload(), 1u);
    EXPECT_EQ(Parse("MULTI#3").kind, CmdInvalid);
    EXPECT_EQ(Parse("MULTI#1x").kind, CmdInvalid);
    CrvClearInputMappings();
    EXPECT_EQ(Parse("MULTI#0").kind, CmdInvalid) << "clearing empties the table";
}

TEST_F(CommandNamesTest, Thresholds)
{
    struct Case {
        const char *text;
        int32_t tenths;
    };
    // The result is in tenths of a percent, and -1 means refused. 0% is refused but 0.0% is
    // accepted. A leading zero, more than one decimal, a bare point, a missing %, trailing text
    // and anything above 100% are all refused.
    const Case cases[] = {
        {"T=50%", 500},     {"T=12.5%", 125}, {"T=0.5%", 5},    {"T=0.0%", 0},  {"T=100%", 1000},
        {"T=100.0%", 1000}, {"T=0%", -1},     {"T=100.1%", -1}, {"T=101%", -1}, {"T=05%", -1},
        {"T=5.%", -1},      {"T=5.25%", -1},  {"T=50", -1},     {"50%", -1},    {"T=50%x", -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CrvParseThreshold(c.text), c.tenths) << c.text;
    // The threshold byte of 0.5%: (5 * 256 - 256) / 1000 = 1.
    EXPECT_EQ(Parse("AxisToButtons 1/2 T=0.5%").p[0], 1);
    // By the same formula, 0 tenths gives (0 - 256) / 1000, which integer division truncates to 0.
    // 50% gives 127 (0x7F) and 100% gives 255, matching the payloads above.
    EXPECT_EQ(Parse("AxisToButtons 1/2 T=0.0%").p[0], 0);
}

TEST_F(CommandNamesTest, EmulatorNamesAreSortedAndFoundExactly)
{
    // All 64 emulator names must be in strictly ascending order, and each must be found at its own
    // index.
    for (int i = 0; i < 64; i++) {
        if (i > 0) {
            EXPECT_LT(std::strcmp(EmulatorCommandNames[i - 1], EmulatorCommandNames[i]), 0) << i;
        }
        EXPECT_EQ(CrvFindCommandName(EmulatorCommandNames[i]), i);
    }
    // Lookup is exact: a prefix or an unknown name returns -1.
    EXPECT_EQ(CrvFindCommandName("Pause"), 17);
    EXPECT_EQ(CrvFindCommandName("Paus"), -1);
    EXPECT_EQ(CrvFindCommandName("ZZZ"), -1);
}

TEST_F(CommandNamesTest, MappingClasses)
{
    struct Case {
        int kind;
        int32_t mapping;
    };
    // The cases spot-check the edges of each range: 0 is unmapped, 10 through 248 are unknown, 249
    // to 254 each have a class of their own, and 255 is unknown.
    const Case cases[] = {{0, MapUnmapped}, {1, MapButton},   {5, MapButton},    {7, MapButton},    {8, MapAxis},
                          {9, MapPointer},  {10, MapUnknown}, {248, MapUnknown}, {249, MapPointer}, {250, MapAxis},
                          {251, MapButton}, {252, MapAxis},   {253, MapAxis},    {254, MapButton},  {255, MapUnknown}};
    for (const Case &c : cases)
        EXPECT_EQ(CrvCommandMappingKind(static_cast<uint8_t>(c.kind)), c.mapping) << c.kind;
}

}  // namespace
}  // namespace corvid::test
