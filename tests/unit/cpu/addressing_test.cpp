// Addressing modes with their wraps and penalties, loads, stores, transfers
// and the open-bus byte they leave.
#include "cpu_fixture.h"

namespace {

using corvid::test::CPUFixture;

class AddressingTest : public CPUFixture {};

TEST_F(AddressingTest, EmulationDirectIndexedWrapsInPage)
{
    // LDA $F0,X with X = $20: D = $0100 stays in page $01; D = $0101 does
    // not, and pays the direct-page cycle.
    struct Case {
        uint16_t d;
        uint32_t address;
        int32_t cycles;
    } cases[] = {{0x0100, 0x000110, 8 + 8 + 6 + 8}, {0x0101, 0x000211, 8 + 8 + 6 + 6 + 8}};
    for (const Case &c : cases) {
        NextRow();
        Registers.D.W = c.d;
        Registers.X.W = 0x20;
        Poke(c.address, {0x5A});
        Program(0x7E8000, {0xB5, 0xF0});
        EXPECT_EQ(Step(), c.cycles);
        EXPECT_EQ(Registers.A.B.l, 0x5A) << std::hex << c.d;
    }
}

TEST_F(AddressingTest, EmulationDirectIndirectPointerWrapsInPage)
{
    // LDA ($FF) in emulation mode with D = $0100: the pointer's high byte
    // comes from $00:0100, not $00:0200; natively it comes from $00:0200.
    for (bool emulation : {true, false}) {
        NextRow();
        SetP(0x30, emulation);
        SetDB(0x7E);
        Registers.D.W = 0x0100;
        Poke(0x0001FF, {0x34});
        Poke(0x000100, {0x12});
        Poke(0x000200, {0x56});
        Poke(0x7E1234, {0xAA});
        Poke(0x7E5634, {0xBB});
        Program(0x7E8000, {0xB2, 0xFF});
        Step();
        EXPECT_EQ(Registers.A.B.l, emulation ? 0xAA : 0xBB);
    }
}

TEST_F(AddressingTest, EmulationIndexedIndirectOffPageBoundary)
{
    // (dp,X) in emulation mode with D = $011A, X = $EE and operand $F7: the
    // pointer's low byte at $02FF, its high byte at $0200 (the +1 wraps in
    // the page), so the pointer is $1234, not $5634. Every instruction of the
    // mode, in the emulation and the slow table.
    struct Case {
        const char *what;
        uint8_t opcode, a, carry;
        uint8_t result;  // A after, or the byte STA wrote, or P & (Z | C) for CMP
    } cases[] = {
        {"ORA", 0x01, 0x0C, 0, 0xAD}, {"AND", 0x21, 0xF0, 0, 0xA0}, {"EOR", 0x41, 0xFF, 0, 0x5E},
        {"ADC", 0x61, 0x01, 0, 0xA2}, {"STA", 0x81, 0x77, 0, 0x77}, {"LDA", 0xA1, 0x00, 0, 0xA1},
        {"CMP", 0xC1, 0xA1, 0, 0x03}, {"SBC", 0xE1, 0xA5, 1, 0x04},
    };
    for (const CrvOpcodeHandler *table : {OpcodesE1, OpcodesSlow}) {
        for (const Case &c : cases) {
            SetUp();
            SetDB(0x7E);
            Registers.D.W = 0x011A;
            Registers.X.W = 0xEE;
            Registers.A.B.l = c.a;
            ICPU.Carry = c.carry;
            Poke(0x0002FF, {0x34});
            Poke(0x000200, {0x12});
            Poke(0x000300, {0x56});
            Poke(0x7E1234, {0xA1});
            Poke(0x7E5634, {0xB1});
            Program(0x7E8000, {c.opcode, 0xF7});
            Step(table);
            const std::string what = std::string(c.what) + (table == OpcodesSlow ? " (slow table)" : "");
            if (c.opcode == 0x81) {
                EXPECT_EQ(Peek(0x7E1234), c.result) << what;
                EXPECT_EQ(Peek(0x7E5634), 0xB1) << what;
            } else if (c.opcode == 0xC1) {
                CrvPackStatus();
                EXPECT_EQ(Registers.P.B.l & 0x03, c.result) << what;
            } else {
                EXPECT_EQ(Registers.A.B.l, c.result) << what;
            }
        }
    }
}

TEST_F(AddressingTest, PointerAndDataWraps)
{
    struct Case {
        const char *what;
        uint8_t p;
        std::initializer_list<uint8_t> code;
        uint16_t d, s, x, y;
        uint8_t db;
        std::initializer_list<std::pair<uint32_t, uint8_t>> memory;
        uint16_t a, xr;
        // clang-format off
    } cases[] = {
        {"(dp) at $FFFF: pointer bytes at $00:FFFF and $00:0000", 0x30, {0xB2, 0xFF}, 0xFF00, 0x1FF, 0, 0, 0x7E,
         {{0x00FFFF, 0x34}, {0x000000, 0x12}, {0x7E1234, 0x99}}, 0x99, 0},
        {"[dp] at $FFFE: bank byte from $01:0000", 0x30, {0xA7, 0xFE}, 0xFF00, 0x1FF, 0, 0, 0,
         {{0x00FFFE, 0x34}, {0x00FFFF, 0x12}, {0x010000, 0x7F}, {0x7F1234, 0x77}}, 0x77, 0},
        {"abs,Y carries into the next bank", 0x30, {0xB9, 0xF0, 0xFF}, 0, 0x1FF, 0, 0x20, 0x7E,
         {{0x7F0010, 0x66}}, 0x66, 0},
        {"16-bit LDA abs $7E:FFFF reads $7F:0000", 0x00, {0xAD, 0xFF, 0xFF}, 0, 0x1FF, 0, 0, 0x7E,
         {{0x7EFFFF, 0x11}, {0x7F0000, 0x22}, {0x7E0000, 0x33}}, 0x2211, 0},
        {"16-bit LDX abs $7E:FFFF reads $7F:0000", 0x00, {0xAE, 0xFF, 0xFF}, 0, 0x1FF, 0, 0, 0x7E,
         {{0x7EFFFF, 0x11}, {0x7F0000, 0x22}, {0x7E0000, 0x33}}, 0, 0x2211},
        {"16-bit LDX dp at $FFFF reads $00:0000", 0x00, {0xA6, 0xFF}, 0xFF00, 0x1FF, 0, 0, 0x7E,
         {{0x00FFFF, 0x44}, {0x000000, 0x55}, {0x010000, 0x66}}, 0, 0x5544},
        {"16-bit LDA dp at $FFFF reads $00:0000", 0x00, {0xA5, 0xFF}, 0xFF00, 0x1FF, 0, 0, 0,
         {{0x00FFFF, 0x44}, {0x000000, 0x55}}, 0x5544, 0},
        {"16-bit LDA sr at $FFFF reads $01:0000", 0x00, {0xA3, 0xFF}, 0, 0xFF00, 0, 0, 0,
         {{0x00FFFF, 0x44}, {0x010000, 0x66}, {0x000000, 0x55}}, 0x6644, 0},
        {"16-bit LDX abs,Y crosses into the next bank", 0x00, {0xBE, 0xFE, 0xFF}, 0, 0x1FF, 0, 1, 0x7E,
         {{0x7EFFFF, 0x01}, {0x7E0000, 0x02}, {0x7F0000, 0x03}}, 0, 0x0301},
        {"[dp],Y crosses banks", 0x30, {0xB7, 0x10}, 0, 0x1FF, 0, 0x20, 0,
         {{0x000010, 0xF0}, {0x000011, 0xFF}, {0x000012, 0x7E}, {0x7F0010, 0x5D}}, 0x5D, 0},
        {"(sr),Y reads its pointer at S + op", 0x30, {0xB3, 0x02}, 0, 0x1F0, 0, 0x03, 0x7E,
         {{0x0001F2, 0x00}, {0x0001F3, 0x40}, {0x7E4003, 0x3C}}, 0x3C, 0},
        {"(dp,X) natively leaves the page", 0x30, {0xA1, 0xFE}, 0, 0x1FF, 0x04, 0, 0x7E,
         {{0x000102, 0x00}, {0x000103, 0x50}, {0x7E5000, 0x4E}}, 0x4E, 0},
        {"long,X", 0x30, {0xBF, 0xFF, 0xFF, 0x7E}, 0, 0x1FF, 0x01, 0, 0, {{0x7F0000, 0x4F}}, 0x4F, 0},
    };
    // clang-format on
    for (const Case &c : cases) {
        NextRow();
        SetP(c.p, false);
        Registers.D.W = c.d;
        Registers.S.W = c.s;
        Registers.X.W = c.x;
        Registers.Y.W = c.y;
        SetDB(c.db);
        MapScratchBlock(0x010000);
        for (auto [a, v] : c.memory)
            Poke(a, {v});
        Program(0x7E8000, c.code);
        Step();
        if (c.a) {
            EXPECT_EQ(Registers.A.W & ((c.p & 0x20) ? 0xFF : 0xFFFF), c.a) << c.what;
        }
        if (c.xr) {
            EXPECT_EQ(Registers.X.W, c.xr) << c.what;
        }
    }
}

TEST_F(AddressingTest, IndexPenalty)
{
    // P: 8 per program and data byte, I: 6.
    struct Case {
        const char *what;
        uint8_t p;
        uint8_t opcode;
        uint16_t base, x;
        int32_t cycles;
        // clang-format off
    } cases[] = {
        {"LDA abs,X, 8-bit index, page crossed", 0x30, 0xBD, 0x34F0, 0x20, 8 + 16 + 6 + 8},
        {"LDA abs,X, 8-bit index, same page", 0x30, 0xBD, 0x3400, 0x20, 8 + 16 + 8},
        {"LDA abs,X, 16-bit index", 0x20, 0xBD, 0x3400, 0x20, 8 + 16 + 6 + 8},
        {"STA abs,X always pays", 0x30, 0x9D, 0x3400, 0x20, 8 + 16 + 6 + 8},
        {"ASL abs,X always pays", 0x30, 0x1E, 0x3400, 0x20, 8 + 16 + 6 + 8 + 6 + 8},
        {"LDA abs,Y same page, emulation table", 0x30, 0xB9, 0x3400, 0x20, 8 + 16 + 8},
    };
    // clang-format on
    for (const Case &c : cases) {
        NextRow();
        SetP(c.p, c.opcode == 0xB9);
        SetDB(0x7E);
        Registers.X.W = c.x;
        Registers.Y.W = c.x;
        Program(0x7E8000, {c.opcode, static_cast<uint8_t>(c.base), static_cast<uint8_t>(c.base >> 8)});
        EXPECT_EQ(Step(), c.cycles) << c.what;
    }
    // The effective address of the crossing case is $7E:3510.
    NextRow();
    SetDB(0x7E);
    Registers.X.W = 0x20;
    Poke(0x7E3510, {0x42});
    Program(0x7E8000, {0xBD, 0xF0, 0x34});
    Step();
    EXPECT_EQ(Registers.A.B.l, 0x42);
}

TEST_F(AddressingTest, StoresAndOpenBus)
{
    // 16-bit STA writes low byte first and leaves the high byte on the bus.
    SetP(0x00, false);
    SetDB(0x7E);
    Registers.A.W = 0xBEEF;
    OpenBus = 0x11;
    Program(0x7E8000, {0x8D, 0x00, 0x20});
    Step();
    EXPECT_EQ(PeekWord(0x7E2000), 0xBEEF);
    EXPECT_EQ(OpenBus, 0xBE);
    // STZ leaves 0.
    Program(0x7E8000, {0x9C, 0x00, 0x20});
    Step();
    EXPECT_EQ(PeekWord(0x7E2000), 0x0000);
    EXPECT_EQ(OpenBus, 0x00);
    // A load from an unmapped block returns the open bus, which then holds
    // the high byte of the absolute operand.
    NextRow();
    SetP(0x30, false);
    SetDB(0x60);
    Program(0x7E8000, {0xAD, 0x34, 0x92});
    Step();
    EXPECT_EQ(Registers.A.B.l, 0x92);
    // A store's absolute operand does not reach the bus.
    NextRow();
    SetP(0x30, false);
    SetDB(0x7E);
    Registers.A.W = 0x07;
    OpenBus = 0x55;
    Program(0x7E8000, {0x8D, 0x34, 0x12});
    Step();
    EXPECT_EQ(Peek(0x7E1234), 0x07);
    EXPECT_EQ(OpenBus, 0x07);
}

TEST_F(AddressingTest, UnmappedReadsSeeTheLastBusByte)
{
    // Bank $60 has no device: a read there returns the byte the mode left
    // on the bus last (operand, pointer or bank byte).
    struct Case {
        const char *what;
        bool e;
        std::initializer_list<uint8_t> code;
        uint8_t expect;
        // clang-format off
    } cases[] = {
        {"abs: operand high byte", false, {0xAD, 0x34, 0x92}, 0x92},
        {"abs,X: operand high byte", false, {0xBD, 0x34, 0x93}, 0x93},
        {"long: bank byte", false, {0xAF, 0x00, 0x80, 0x60}, 0x60},
        {"(dp): pointer high byte", false, {0xB2, 0x10}, 0x85},
        {"(dp),Y in emulation: pointer high byte", true, {0xB1, 0x10}, 0x85},
        {"(dp,X): pointer high byte", false, {0xA1, 0x10}, 0x85},
        {"[dp]: bank byte", false, {0xA7, 0x20}, 0x60},
        {"(sr),Y: pointer high byte", false, {0xB3, 0x01}, 0x85},
    };
    // clang-format on
    for (const Case &c : cases) {
        NextRow();
        SetP(0x30, c.e);
        SetDB(0x60);
        Registers.S.W = 0x000F;
        Poke(0x000010, {0x00, 0x85});
        Poke(0x000020, {0x00, 0x86, 0x60});
        Program(0x7E8000, c.code);
        Step();
        EXPECT_EQ(Registers.A.B.l, c.expect) << c.what;
    }
}

TEST_F(AddressingTest, ImmediateLengthsFollowWidths)
{
    // M0X1: LDA # is three bytes, LDX # two.
    SetP(0x10, false);
    Program(0x7E8000, {0xA9, 0x34, 0x12, 0xA2, 0x56, 0x78});
    Step();
    EXPECT_EQ(Registers.A.W, 0x1234);
    EXPECT_EQ(Registers.PC.s.PCw, 0x8003);
    Step();
    EXPECT_EQ(Registers.X.W, 0x0056);
    EXPECT_EQ(Registers.PC.s.PCw, 0x8005);
}

TEST_F(AddressingTest, Transfers)
{
    struct Case {
        const char *what;
        uint8_t p;
        bool e;
        uint8_t opcode;
        uint16_t a, x, s;
        uint16_t expect_a, expect_x, expect_s;
        bool z, n;
        // clang-format off
    } cases[] = {
        {"TAX in M1X0 copies the hidden B", 0x20, false, 0xAA, 0xAB12, 0, 0x1FF, 0xAB12, 0xAB12, 0x1FF, false, true},
        {"TXA in M0X1 clears A's high byte", 0x10, false, 0x8A, 0xAB12, 0x0034, 0x1FF, 0x0034, 0x0034, 0x1FF, false,
         false},
        {"TCS in emulation keeps page $01", 0x30, true, 0x1B, 0x1234, 0, 0x1FF, 0x1234, 0, 0x0134, false, false},
        {"TSC reads the whole S", 0x30, true, 0x3B, 0x1234, 0, 0x0134, 0x0134, 0, 0x0134, false, false},
        {"XBA", 0x30, false, 0xEB, 0x8000, 0, 0x1FF, 0x0080, 0, 0x1FF, false, true},
        {"INX wraps at 8 bits", 0x30, false, 0xE8, 0, 0x00FF, 0x1FF, 0, 0x0000, 0x1FF, true, false},
        {"INX wraps at 16 bits", 0x00, false, 0xE8, 0, 0xFFFF, 0x1FF, 0, 0x0000, 0x1FF, true, false},
        {"DEX at 8 bits", 0x30, false, 0xCA, 0, 0x0000, 0x1FF, 0, 0x00FF, 0x1FF, false, true},
        {"TXS natively with 8-bit index", 0x30, false, 0x9A, 0, 0x0042, 0x1FF, 0, 0x0042, 0x0042, false, false},
    };
    // clang-format on
    for (const Case &c : cases) {
        NextRow();
        SetP(c.p, c.e);
        Registers.A.W = c.a;
        Registers.X.W = c.x;
        Registers.S.W = c.s;
        Program(0x7E8000, {c.opcode});
        EXPECT_EQ(Step(), 8 + (c.opcode == 0xEB ? 12 : 6)) << c.what;
        EXPECT_EQ(Registers.A.W, c.expect_a) << c.what;
        EXPECT_EQ(Registers.X.W, c.expect_x) << c.what;
        EXPECT_EQ(Registers.S.W, c.expect_s) << c.what;
        if (c.opcode != 0x1B && c.opcode != 0x9A) {
            EXPECT_EQ(FlagZ(), c.z) << c.what;
            EXPECT_EQ(FlagN(), c.n) << c.what;
        }
    }
}

TEST_F(AddressingTest, ModeChangesSelectTables)
{
    // REP #$30 in emulation mode changes nothing; SEP #$10 natively clears
    // the index high bytes.
    Program(0x7E8000, {0xC2, 0x30});
    Step();
    EXPECT_EQ(Registers.P.W & 0x30, 0x30);
    EXPECT_EQ(ICPU.OpcodeTable, OpcodesE1);
    NextRow();
    SetP(0x00, false);
    Registers.X.W = 0x1234;
    Registers.Y.W = 0x5678;
    Program(0x7E8000, {0xE2, 0x10});
    Step();
    EXPECT_EQ(Registers.X.W, 0x0034);
    EXPECT_EQ(Registers.Y.W, 0x0078);
    EXPECT_EQ(ICPU.OpcodeTable, OpcodesM0X1);
    EXPECT_EQ(ICPU.OpLengthTable, OpLengthsM0X1);
    // SEP's flag bits reach the unpacked bytes at once.
    Program(0x7E8000, {0xE2, 0xE3});
    Step();
    EXPECT_EQ(ICPU.Carry, 1);
    EXPECT_EQ(ICPU.Overflow, 1);
    EXPECT_TRUE(FlagZ());
    EXPECT_TRUE(FlagN());
    EXPECT_EQ(ICPU.OpcodeTable, OpcodesM1X1);
}

TEST_F(AddressingTest, OverclockCosts)
{
    // With every cost at 1, LDA dp,X costs opcode, operand, index, data.
    CoreSettings.FastAccessCycles = 1;
    CoreSettings.SlowAccessCycles = 1;
    CoreSettings.ExtraSlowAccessCycles = 2;
    CPU.FastROMSpeed = 1;  // the fixture takes it from the slow cost
    Program(0x7E8000, {0xB5, 0x10});
    EXPECT_EQ(Step(), 4);
    CoreSettings.FastAccessCycles = 6;
    CoreSettings.SlowAccessCycles = 8;
    CoreSettings.ExtraSlowAccessCycles = 12;
}

}  // namespace
