// Results and flags of the SPC700 instructions: tables of cases, exhaustive
// ADC/SBC against their definitions, and the addressing and stack rules.
#include <string>

#include "spc700_fixture.h"

namespace {

using corvid::test::SMPTest;

// PSW bits.
constexpr uint8_t n = 0x80, v = 0x40, p = 0x20, h = 0x08, i = 0x04, z = 0x02, c = 0x01;

struct FlagCase {
    const char *name;
    std::vector<uint8_t> program;
    uint8_t a, x, y, psw;
    std::vector<uint8_t> memory;  // at $0010
    uint8_t wantA, wantY, wantPSW;
    int wantMemory;  // byte at $0010 afterwards, -1 = not checked
};

const FlagCase kFlagCases[] = {
    {"ADC $0F+$01", {0x88, 0x01}, 0x0F, 0, 0, 0, {}, 0x10, 0, h, -1},
    {"ADC $7F+$01", {0x88, 0x01}, 0x7F, 0, 0, 0, {}, 0x80, 0, n | v | h, -1},
    {"ADC $80+$80", {0x88, 0x80}, 0x80, 0, 0, 0, {}, 0x00, 0, v | z | c, -1},
    {"ADC $FF+$00+C", {0x88, 0x00}, 0xFF, 0, 0, c, {}, 0x00, 0, z | c | h, -1},
    {"SBC $00-$01", {0xA8, 0x01}, 0x00, 0, 0, c, {}, 0xFF, 0, n, -1},
    {"SBC $80-$01", {0xA8, 0x01}, 0x80, 0, 0, c, {}, 0x7F, 0, v | c, -1},
    {"SBC $10-$10 borrow", {0xA8, 0x10}, 0x10, 0, 0, 0, {}, 0xFF, 0, n, -1},
    {"SBC $10-$10", {0xA8, 0x10}, 0x10, 0, 0, c, {}, 0x00, 0, z | c | h, -1},
    {"SBC $7F-$FF", {0xA8, 0xFF}, 0x7F, 0, 0, c, {}, 0x80, 0, n | v | h, -1},
    {"CMP equal keeps V H", {0x68, 0x41}, 0x41, 0, 0, v | h, {}, 0x41, 0, v | h | z | c, -1},
    {"CMP $00-$80", {0x68, 0x80}, 0x00, 0, 0, c, {}, 0x00, 0, n, -1},
    {"AND keeps C", {0x28, 0x0F}, 0xF0, 0, 0, c | v | h, {}, 0x00, 0, c | v | h | z, -1},
    {"ADDW ignores C", {0x7A, 0x10}, 0x01, 0, 0x00, c, {0xFF, 0xFF}, 0x00, 0x00, z | c | h, -1},
    {"ADDW $7FFF+1", {0x7A, 0x10}, 0xFF, 0, 0x7F, 0, {0x01, 0x00}, 0x00, 0x80, n | v | h, -1},
    {"ADDW $00FF+1", {0x7A, 0x10}, 0xFF, 0, 0x00, 0, {0x01, 0x00}, 0x00, 0x01, 0, -1},
    {"SUBW 5-5", {0x9A, 0x10}, 0x05, 0, 0x00, 0, {0x05, 0x00}, 0x00, 0x00, z | c | h, -1},
    {"SUBW $8000-1", {0x9A, 0x10}, 0x00, 0, 0x80, 0, {0x01, 0x00}, 0xFF, 0x7F, v | c, -1},
    {"SUBW 0-1", {0x9A, 0x10}, 0x00, 0, 0x00, c, {0x01, 0x00}, 0xFF, 0xFF, n, -1},
    {"CMPW 0-1 keeps V H", {0x5A, 0x10}, 0x00, 0, 0x00, v | h | c, {0x01, 0x00}, 0x00, 0x00, n | v | h, -1},
    {"DECW $0000", {0x1A, 0x10}, 0, 0, 0, c, {0x00, 0x00}, 0, 0, n | c, 0xFF},
    {"DECW $0100", {0x1A, 0x10}, 0, 0, 0, 0, {0x00, 0x01}, 0, 0, 0, 0xFF},
    {"INCW $FFFF", {0x3A, 0x10}, 0, 0, 0, 0, {0xFF, 0xFF}, 0, 0, z, 0x00},
    {"MOVW YA,$0080", {0xBA, 0x10}, 0x11, 0, 0x22, z, {0x80, 0x00}, 0x80, 0x00, 0, -1},
    {"MOVW YA,$8000", {0xBA, 0x10}, 0x11, 0, 0x22, 0, {0x00, 0x80}, 0x00, 0x80, n, -1},
    {"MUL $FF*$FF", {0xCF}, 0xFF, 0, 0xFF, 0, {}, 0x01, 0xFE, n, -1},
    {"MUL $80*1 Z from Y", {0xCF}, 0x80, 0, 0x01, 0, {}, 0x80, 0x00, z, -1},
    {"DIV $0064/7", {0x9E}, 0x64, 7, 0x00, 0, {}, 0x0E, 0x02, 0, -1},
    {"DIV $1234/0", {0x9E}, 0x34, 0, 0x12, 0, {}, 0xED, 0x34, n | v | h, -1},
    {"DIV $0100/1", {0x9E}, 0x00, 1, 0x01, 0, {}, 0x00, 0x00, z | v | h, -1},
    {"DIV $0400/2", {0x9E}, 0x00, 2, 0x04, 0, {}, 0xFF, 0x02, n | v | h, -1},
    {"DIV $FFFF/$FF", {0x9E}, 0xFF, 0xFF, 0xFF, 0, {}, 0x01, 0x00, v | h, -1},
    {"DAA $9A", {0xDF}, 0x9A, 0, 0, 0, {}, 0x00, 0, z | c, -1},
    {"DAA $0F", {0xDF}, 0x0F, 0, 0, 0, {}, 0x15, 0, 0, -1},
    {"DAA $00 C H", {0xDF}, 0x00, 0, 0, c | h, {}, 0x66, 0, c | h, -1},
    {"DAS $00", {0xBE}, 0x00, 0, 0, 0, {}, 0x9A, 0, n, -1},
    {"DAS $9A C H", {0xBE}, 0x9A, 0, 0, c | h, {}, 0x34, 0, h, -1},
    {"XCN $1F", {0x9F}, 0x1F, 0, 0, 0, {}, 0xF1, 0, n, -1},
    {"XCN $00", {0x9F}, 0x00, 0, 0, 0, {}, 0x00, 0, z, -1},
    {"ASL A $80", {0x1C}, 0x80, 0, 0, 0, {}, 0x00, 0, z | c, -1},
    {"ASL dp $40 C=1", {0x0B, 0x10}, 0, 0, 0, c, {0x40}, 0, 0, n, 0x80},
    {"ROL dp $40 C=1", {0x2B, 0x10}, 0, 0, 0, c, {0x40}, 0, 0, n, 0x81},
    {"ROL A $80 C=1", {0x3C}, 0x80, 0, 0, c, {}, 0x01, 0, c, -1},
    {"LSR A $01", {0x5C}, 0x01, 0, 0, 0, {}, 0x00, 0, z | c, -1},
    {"LSR dp $80", {0x4B, 0x10}, 0, 0, 0, c, {0x80}, 0, 0, 0, 0x40},
    {"ROR dp $02 C=1", {0x6B, 0x10}, 0, 0, 0, c, {0x02}, 0, 0, n, 0x81},
    {"ROR A $01 C=1", {0x7C}, 0x01, 0, 0, c, {}, 0x80, 0, n | c, -1},
    {"INC dp $FF keeps C", {0xAB, 0x10}, 0, 0, 0, c, {0xFF}, 0, 0, z | c, 0x00},
    {"DEC !abs $01", {0x8C, 0x10, 0x00}, 0, 0, 0, 0, {0x01}, 0, 0, z, 0x00},
    {"TSET1 equal", {0x0E, 0x10, 0x00}, 0x5A, 0, 0, c, {0x5A}, 0x5A, 0, z | c, 0x5A},
    {"TSET1 $00 vs $01", {0x0E, 0x10, 0x00}, 0x00, 0, 0, 0, {0x01}, 0x00, 0, n, 0x01},
    {"TCLR1 $FF on $5A", {0x4E, 0x10, 0x00}, 0xFF, 0, 0, 0, {0x5A}, 0xFF, 0, n, 0x00},
    {"SET1 dp.3 on $F7", {0x62, 0x10}, 0, 0, 0, 0, {0xF7}, 0, 0, 0, 0xFF},
    {"CLR1 dp.3 on $08", {0x72, 0x10}, 0, 0, 0, 0, {0x08}, 0, 0, 0, 0x00},
    {"NOT1 $0010.7", {0xEA, 0x10, 0xE0}, 0, 0, 0, 0, {0x01}, 0, 0, 0, 0x81},
    {"MOV1 $0010.3,C", {0xCA, 0x10, 0x60}, 0, 0, 0, c, {0xC5}, 0, 0, c, 0xCD},
    {"MOV1 C,$0010.1", {0xAA, 0x10, 0x20}, 0, 0, 0, 0, {0x02}, 0, 0, c, -1},
    {"OR1 C,/m.b clear bit", {0x2A, 0x10, 0x00}, 0, 0, 0, 0, {0xFE}, 0, 0, c, -1},
    {"AND1 C,/m.b with C=0", {0x6A, 0x10, 0x00}, 0, 0, 0, 0, {0x00}, 0, 0, 0, -1},
    {"AND1 C,m.b", {0x4A, 0x10, 0x00}, 0, 0, 0, c, {0x00}, 0, 0, 0, -1},
    {"EOR1 C,m.b", {0x8A, 0x10, 0x00}, 0, 0, 0, c, {0x01}, 0, 0, 0, -1},
    {"OR dp,#imm", {0x18, 0x0F, 0x10}, 0, 0, 0, 0, {0xF0}, 0, 0, n, 0xFF},
    {"SBC (X),(Y) borrow", {0xB9}, 0, 0x10, 0x11, 0, {0x05, 0x02}, 0, 0x11, h | c, 0x02},
    {"ADC (X),(Y) carry", {0x99}, 0, 0x10, 0x11, c, {0x05, 0x02}, 0, 0x11, 0, 0x08},
    {"CMP dp,#imm equal", {0x78, 0x33, 0x10}, 0, 0, 0, v | h, {0x33}, 0, 0, v | h | z | c, 0x33},
    {"CMP dp,dp", {0x69, 0x11, 0x10}, 0, 0, 0, 0, {0x01, 0x02}, 0, 0, n, 0x01},
    {"CLRV", {0xE0}, 0, 0, 0, 0xFF, {}, 0, 0, 0xFF & ~(v | h), -1},
    {"SETP keeps I", {0x40}, 0, 0, 0, i, {}, 0, 0, i | p, -1},
    {"NOTC", {0xED}, 0, 0, 0, 0, {}, 0, 0, c, -1},
    {"EI", {0xA0}, 0, 0, 0, 0, {}, 0, 0, i, -1},
    {"DI", {0xC0}, 0, 0, 0, 0xFF, {}, 0, 0, 0xFF & ~i, -1},
    {"MOV SP,X keeps flags", {0xBD}, 0, 0, 0, 0, {}, 0, 0, 0, -1},
    {"MOV X,SP", {0x9D}, 0, 0, 0, n, {}, 0, 0, z, -1},  // SP is 0
    {"POP A keeps flags", {0xAE}, 0, 0, 0, 0, {}, 0x80, 0, 0, -1},
    {"POP PSW $A5", {0x8E}, 0, 0, 0, 0x5A, {}, 0, 0, 0xA5, -1},
};

TEST_F(SMPTest, FlagCases)
{
    for (const FlagCase &fc : kFlagCases) {
        SCOPED_TRACE(fc.name);
        NextRow();
        Poke(kOrigin, fc.program);
        Poke(0x10, fc.memory);
        SMP.A = fc.a;
        SMP.X = fc.x;
        SMP.Y = fc.y;
        SetPSW(fc.psw);
        SMP.SP = 0;
        SMP.ram[0x101] = std::string(fc.name) == "POP PSW $A5" ? 0xA5 : 0x80;
        RunInstruction();
        EXPECT_EQ(SMP.A, fc.wantA);
        EXPECT_EQ(SMP.Y, fc.wantY);
        EXPECT_EQ(PSW(), fc.wantPSW);
        if (fc.wantMemory >= 0) {
            EXPECT_EQ(SMP.ram[0x10], fc.wantMemory);
        }
        EXPECT_EQ(SMP.PC, kOrigin + fc.program.size());
    }
}

// ADC and SBC through the #imm forms, for every A, M and C, against their
// definitions (SBC by its own borrow rules, not as ADC of the complement).
TEST_F(SMPTest, AdcAndSbcMatchTheirDefinitionsExhaustively)
{
    Program({0x88, 0x00});
    int failures = 0;
    for (int a = 0; a < 256 && failures < 5; a++)
        for (int m = 0; m < 256; m++)
            for (int carry = 0; carry < 2; carry++) {
                int s = a + m + carry, r = s & 0xFF;
                SMP.PC = kOrigin;
                SMP.ram[kOrigin] = 0x88;
                SMP.ram[kOrigin + 1] = static_cast<uint8_t>(m);
                SMP.A = static_cast<uint8_t>(a);
                SMP.C = static_cast<uint8_t>(carry);
                RunPass();
                uint8_t want = (r & 0x80) | ((~(a ^ m) & (a ^ r) & 0x80) ? v : 0) |
                               (((a & 15) + (m & 15) + carry >= 16) ? h : 0) | (r == 0 ? z : 0) | (s >= 256 ? c : 0);
                if (SMP.A != r || (PSW() & (n | v | h | z | c)) != want)
                    failures++;

                int b = 1 - carry, d = a - m - b;
                r = d & 0xFF;
                SMP.PC = kOrigin;
                SMP.ram[kOrigin] = 0xA8;
                SMP.A = static_cast<uint8_t>(a);
                SMP.C = static_cast<uint8_t>(carry);
                RunPass();
                want = (r & 0x80) | (((a ^ m) & 0x80) && ((a ^ r) & 0x80) ? v : 0) |
                       ((a & 15) - (m & 15) - b >= 0 ? h : 0) | (r == 0 ? z : 0) | (d >= 0 ? c : 0);
                if (SMP.A != r || (PSW() & (n | v | h | z | c)) != want)
                    failures++;
            }
    EXPECT_EQ(failures, 0);
}

struct AddressCase {
    const char *name;
    std::vector<uint8_t> program;
    uint8_t x, y, p;
    uint16_t pointerAt;  // where a pointer is placed (0 = none)
    uint16_t pointer;
    uint16_t expectRead;  // the address whose byte must reach A
};

// Every case loads A from the address under test (marked with $A5).
const AddressCase kAddressCases[] = {
    {"dp+X wraps in page 0", {0x14, 0xFE}, 0x05, 0, 0, 0, 0, 0x0003},
    {"dp+X wraps in page 1", {0x14, 0xFE}, 0x05, 0, 1, 0, 0, 0x0103},
    {"[dp+X] pointer wraps, P=1", {0x07, 0xFF}, 0, 0, 1, 0x01FF, 0x3456, 0x3456},
    {"[dp]+Y pointer sum wraps", {0x17, 0x40}, 0, 0x07, 0, 0x0040, 0xFFFE, 0x0005},
    {"!abs+X crosses a page", {0x15, 0xFE, 0x12}, 0x05, 0, 0, 0, 0, 0x1303},
    {"!abs+X wraps at $FFFF", {0x15, 0xFE, 0xFF}, 0x05, 0, 0, 0, 0, 0x0003},
    {"(X) with P=1", {0x06}, 0xF4, 0, 1, 0, 0, 0x01F4},
    {"MOV A,[dp+X]", {0xE7, 0x20}, 0x10, 0, 0, 0x0030, 0x4321, 0x4321},
    {"MOV A,[dp]+Y", {0xF7, 0x30}, 0, 0x01, 0, 0x0030, 0x4320, 0x4321},
    {"MOV X,dp+Y", {0xF9, 0xF0}, 0, 0x20, 1, 0, 0, 0x0110},
};

TEST_F(SMPTest, AddressingModesWrapAsSpecified)
{
    for (const AddressCase &ac : kAddressCases) {
        SCOPED_TRACE(ac.name);
        NextRow();
        Poke(kOrigin, ac.program);
        SMP.X = ac.x;
        SMP.Y = ac.y;
        SMP.P = ac.p;
        if (ac.pointerAt) {
            uint16_t lo = ac.pointerAt;
            uint16_t hi = static_cast<uint16_t>((lo & 0xFF00) | ((lo + 1) & 0xFF));
            SMP.ram[lo] = static_cast<uint8_t>(ac.pointer);
            SMP.ram[hi] = static_cast<uint8_t>(ac.pointer >> 8);
        }
        SMP.ram[ac.expectRead] = 0xA5;
        RunInstruction();
        uint8_t got = ac.program[0] == 0xF9 ? SMP.X : SMP.A;
        EXPECT_EQ(got, 0xA5);
    }
}

TEST_F(SMPTest, StoresReachTheirWrappedTargets)
{
    // MOV dp+X,A: $F0 + $20 stays in page 1 with P = 1; scratch keeps the sum.
    Program({0xD4, 0xF0});
    SMP.P = 1;
    SMP.X = 0x20;
    SMP.A = 0x77;
    RunInstruction();
    EXPECT_EQ(SMP.ram[0x0110], 0x77);
    EXPECT_EQ(SMP.scratch[2], 0x0110);

    // MOV [dp]+Y,A with pointer $FFFF and Y = 5 writes $0004.
    NextRow();
    Program({0xD7, 0x40});
    Poke(0x40, {0xFF, 0xFF});
    SMP.Y = 5;
    SMP.A = 0x66;
    RunInstruction();
    EXPECT_EQ(SMP.ram[0x0004], 0x66);

    // MOV !abs+X,A with $FFF0 + $20 writes $0010.
    NextRow();
    Program({0xD5, 0xF0, 0xFF});
    SMP.X = 0x20;
    SMP.A = 0x55;
    RunInstruction();
    EXPECT_EQ(SMP.ram[0x0010], 0x55);

    // MOV dp,dp and MOV dp,#imm.
    NextRow();
    Program({0xFA, 0x20, 0x30, 0x8F, 0x55, 0x31});
    SMP.ram[0x20] = 0x99;
    RunInstruction();
    RunInstruction();
    EXPECT_EQ(SMP.ram[0x30], 0x99);
    EXPECT_EQ(SMP.ram[0x31], 0x55);

    // MOV (X)+,A at X = $FF writes $00FF and wraps X to 0.
    NextRow();
    Program({0xAF});
    SMP.X = 0xFF;
    SMP.A = 0x12;
    RunInstruction();
    EXPECT_EQ(SMP.ram[0x00FF], 0x12);
    EXPECT_EQ(SMP.X, 0);
}

TEST_F(SMPTest, BranchTargetsWrapAtSixteenBits)
{
    struct {
        uint16_t at;
        std::vector<uint8_t> code;
        uint8_t psw;
        uint16_t target;
    } cases[] = {
        {0x0200, {0x2F, 0xFE}, 0, 0x0200},  // BRA to itself
        {0x0200, {0x2F, 0x80}, 0, 0x0182},
        {0xFFF0, {0x2F, 0x10}, 0, 0x0002},
        {0xFFFE, {0xF0, 0x10}, 0, 0x0000},  // BEQ not taken wraps PC
        {0xFFFE, {0xF0, 0x10}, z, 0x0010},
        {0x0200, {0x03, 0x10, 0xFD}, 0, 0x0203},  // BBS clear bit falls through
        {0xFFFD, {0x13, 0x10, 0x10}, 0, 0x0010},  // BBC taken after the wrap
    };
    for (auto &bc : cases) {
        NextRow();
        Poke(bc.at, bc.code);
        SMP.PC = bc.at;
        SetPSW(bc.psw);
        RunInstruction();
        EXPECT_EQ(SMP.PC, bc.target) << "branch at " << bc.at;
    }
}

TEST_F(SMPTest, JumpsReadTheirPointersWithWrap)
{
    // JMP [!abs+X] with $FFF0 + $20 reads $0010/$0011.
    Program({0x1F, 0xF0, 0xFF});
    SMP.X = 0x20;
    Poke(0x0010, {0x34, 0x12});
    RunInstruction();
    EXPECT_EQ(SMP.PC, 0x1234);

    // From $FFFF the high byte comes from $0000.
    NextRow();
    Program({0x1F, 0xFF, 0xFF});
    SMP.ram[0xFFFF] = 0x78;
    SMP.ram[0x0000] = 0x56;
    RunInstruction();
    EXPECT_EQ(SMP.PC, 0x5678);
}

TEST_F(SMPTest, DbnzAndCbneCountAndCompare)
{
    Program({0x6E, 0x10, 0x10});  // DBNZ $10: $00 becomes $FF and branches
    EXPECT_EQ(RunInstruction(), std::vector<int>{7});
    EXPECT_EQ(SMP.ram[0x10], 0xFF);
    EXPECT_EQ(SMP.scratch[1], 0xFFFF);

    NextRow();
    Program({0xFE, 0x10});  // DBNZ Y with Y = 0 leaves $FF and branches
    RunInstruction();
    EXPECT_EQ(SMP.Y, 0xFF);
    EXPECT_EQ(SMP.PC, kOrigin + 2 + 0x10);

    NextRow();
    Program({0xDE, 0xFF, 0x10});  // CBNE dp+X reads $0102 with P = 1
    SMP.P = 1;
    SMP.X = 3;
    SMP.ram[0x0102] = 0x42;
    SMP.A = 0x42;
    EXPECT_EQ(RunInstruction(), std::vector<int>{6});
    EXPECT_EQ(SMP.PC, kOrigin + 3);
}

TEST_F(SMPTest, StackCallsAndReturns)
{
    // CALL $1234 at $0200 with SP = $EF pushes $02 then $03.
    Program({0x3F, 0x34, 0x12});
    SMP.SP = 0xEF;
    RunInstruction();
    EXPECT_EQ(SMP.ram[0x01EF], 0x02);
    EXPECT_EQ(SMP.ram[0x01EE], 0x03);
    EXPECT_EQ(SMP.SP, 0xED);
    EXPECT_EQ(SMP.PC, 0x1234);
    SMP.ram[0x1234] = 0x6F;  // RET
    RunInstruction();
    EXPECT_EQ(SMP.PC, 0x0203);
    EXPECT_EQ(SMP.SP, 0xEF);

    // SP wraps inside page 1.
    NextRow();
    Program({0x3F, 0x00, 0x30});
    SMP.SP = 0x00;
    RunInstruction();
    EXPECT_EQ(SMP.ram[0x0100], 0x02);
    EXPECT_EQ(SMP.ram[0x01FF], 0x03);
    EXPECT_EQ(SMP.SP, 0xFE);

    // RETI with SP = $FE: PSW from $01FF, PC from $0100/$0101.
    NextRow();
    Program({0x7F});
    SMP.SP = 0xFE;
    Poke(0x01FF, {0xA5});
    Poke(0x0100, {0x78, 0x56});
    RunInstruction();
    EXPECT_EQ(PSW(), 0xA5);
    EXPECT_EQ(SMP.PC, 0x5678);
    EXPECT_EQ(SMP.SP, 0x01);

    // BRK with N P I Z C set pushes $02 $01 $A7 and sets B, clears I.
    NextRow();
    Program({0x0F});
    SMP.SP = 0xEF;
    SetPSW(n | p | i | z | c);
    Poke(0xFFDE, {0x00, 0x40});
    RunInstruction();
    EXPECT_EQ(SMP.ram[0x01EF], 0x02);
    EXPECT_EQ(SMP.ram[0x01EE], 0x01);
    EXPECT_EQ(SMP.ram[0x01ED], 0xA7);
    EXPECT_EQ(PSW(), n | p | z | c | 0x10);
    EXPECT_EQ(SMP.PC, 0x4000);

    // PCALL $42 pushes $0202 and goes to $FF42; TCALL 15 uses $FFC0.
    NextRow();
    Program({0x4F, 0x42});
    SMP.SP = 0xEF;
    RunInstruction();
    EXPECT_EQ(SMP.PC, 0xFF42);
    EXPECT_EQ(SMP.ram[0x01EE], 0x02);
    NextRow();
    Program({0xF1});
    Poke(0xFFC0, {0x22, 0x11});
    RunInstruction();
    EXPECT_EQ(SMP.PC, 0x1122);

    // PUSH PSW with N P H Z C writes $AB; PUSH A at SP 0 writes $0100.
    NextRow();
    Program({0x0D, 0x2D});
    SMP.SP = 0x00;
    SMP.A = 0x3C;
    SetPSW(n | p | h | z | c);
    RunInstruction();
    EXPECT_EQ(SMP.ram[0x0100], 0xAB);
    RunInstruction();
    EXPECT_EQ(SMP.ram[0x01FF], 0x3C);
    EXPECT_EQ(SMP.SP, 0xFE);
}

TEST_F(SMPTest, SleepRepeatsInPassesOfThreeClocks)
{
    Poke(0x0400, {0xEF});
    SMP.PC = 0x0400;
    EXPECT_EQ(RunClocks(1), 3);
    EXPECT_EQ(SMP.clockCounter, 2);
    EXPECT_EQ(SMP.PC, 0x0400);

    // 48 clocks: 16 passes, debt +48, timer 2 (target 1) steps three times.
    NextRow();
    Poke(0x0400, {0xEF});
    SMP.PC = 0x0400;
    SMP.timers[2].enabled = 1;
    SMP.timers[2].target = 1;
    EXPECT_EQ(RunClocks(48), 48);
    EXPECT_EQ(SMP.clockCounter, 0);
    EXPECT_EQ(APUClock.dspClockDebt, 48);
    EXPECT_EQ(SMP.timers[2].output, 3);

    // STOP at $0000 steps back from $0001; SLEEP at $FFFF from $0000.
    NextRow();
    SMP.ram[0x0000] = 0xFF;
    SMP.PC = 0x0000;
    RunPass();
    EXPECT_EQ(SMP.PC, 0x0000);
    SMP.ram[0xFFFF] = 0xEF;
    SMP.PC = 0xFFFF;
    RunPass();
    EXPECT_EQ(SMP.PC, 0xFFFF);

    // A soft reset leaves the loop.
    CrvSoftResetSMP(SMP);
    EXPECT_EQ(SMP.PC, 0xFFC0);
}

}  // namespace
