// Pushes and pulls with the native and emulation-mode stack rules, PEA, PEI,
// PER and what PLP does to the modes.
#include "cpu_fixture.h"

namespace {

using corvid::test::CPUFixture;

class StackTest : public CPUFixture {
protected:
    void Run(uint8_t p, bool e, uint16_t s, std::initializer_list<uint8_t> code)
    {
        NextRow();
        SetP(p, e);
        Registers.S.W = s;
        Program(0x7E8000, code);
        Step();
    }
};

// Each case runs one push with A and D both loaded from value, then checks every byte written, S
// and OpenBus, which ends equal to the last byte written. For example, a 16-bit PHA at S = $0000
// writes $12 at $000000, then $34 at $00FFFF, because the native stack wraps inside bank 0. An
// emulation PHD at $0100 writes its low byte to $00FF, outside page $01, yet S still ends at
// $01FE.
TEST_F(StackTest, PushAddresses)
{
    struct Case {
        const char *what;
        uint8_t p;
        bool e;
        uint16_t s;
        std::initializer_list<uint8_t> code;
        uint16_t value;  // A and D
        // In the PER case the PC after the three-byte instruction is $8003, and $8003 + $FFFE
        // wraps to $8001, so $80 goes to $0100 and $01 goes to $00FF.
        std::initializer_list<std::pair<uint32_t, uint8_t>> written;
        uint16_t s_after;
        uint8_t open_bus;
        // clang-format off
    } cases[] = {
        {"8-bit PHA at $0000", 0x30, false, 0x0000, {0x48}, 0x1234, {{0x000000, 0x34}}, 0xFFFF, 0x34},
        {"16-bit PHA at $0000", 0x00, false, 0x0000, {0x48}, 0x1234, {{0x000000, 0x12}, {0x00FFFF, 0x34}}, 0xFFFE,
         0x34},
        {"emulation PHA at $0100", 0x30, true, 0x0100, {0x48}, 0x1234, {{0x000100, 0x34}}, 0x01FF, 0x34},
        {"emulation PHD at $0100", 0x30, true, 0x0100, {0x0B}, 0xABCD, {{0x000100, 0xAB}, {0x0000FF, 0xCD}}, 0x01FE,
         0xCD},
        {"emulation PHB wraps in page $01", 0x30, true, 0x0100, {0x8B}, 0, {{0x000100, 0x7E}}, 0x01FF, 0x7E},
        {"emulation PEA at $0100", 0x30, true, 0x0100, {0xF4, 0x22, 0x11}, 0, {{0x000100, 0x11}, {0x0000FF, 0x22}},
         0x01FE, 0x22},
        {"emulation PER at $0100", 0x30, true, 0x0100, {0x62, 0xFE, 0xFF}, 0,
         {{0x000100, 0x80}, {0x0000FF, 0x01}}, 0x01FE, 0x01},
        {"emulation PEI at $0100", 0x30, true, 0x0100, {0xD4, 0x10}, 0, {{0x000100, 0x66}, {0x0000FF, 0x55}}, 0x01FE,
         0x55},
        {"native PHP", 0xC3, false, 0x1000, {0x08}, 0, {{0x001000, 0xC3}}, 0x0FFF, 0xC3},
    };
    // clang-format on
    for (const Case &c : cases) {
        NextRow();
        SetP(c.p, c.e);
        // PHB pushes the data bank, so setting it here gives the PHB case its expected byte of
        // $7E.
        SetDB(0x7E);
        Registers.S.W = c.s;
        Registers.A.W = c.value;
        Registers.D.W = c.value;
        // For PEI the direct page is moved to $0000, so operand $10 reads its pointer from $0010
        // and $0011. It pushes high byte $66 first, then low byte $55.
        if (c.code.begin()[0] == 0xD4) {
            Registers.D.W = 0;
            Poke(0x000010, {0x55, 0x66});
        }
        Program(0x7E8000, c.code);
        Step();
        for (auto [a, v] : c.written)
            EXPECT_EQ(Peek(a), v) << c.what << std::hex << " at " << a;
        EXPECT_EQ(Registers.S.W, c.s_after) << c.what;
        EXPECT_EQ(OpenBus, c.open_bus) << c.what;
    }
}

// Emulation pulls of one byte wrap S inside page $01, so $01FF becomes $0100. Two-byte PLD and PLB
// read past the page at $0200, while native pulls wrap only inside bank 0.
TEST_F(StackTest, PullAddresses)
{
    struct Case {
        const char *what;
        uint8_t p;
        bool e;
        uint8_t opcode;
        uint16_t s;
        std::initializer_list<std::pair<uint32_t, uint8_t>> memory;
        uint16_t value, s_after;
        uint8_t open_bus;
        // clang-format off
    } cases[] = {
        {"8-bit PLA at $FFFF", 0x30, false, 0x68, 0xFFFF, {{0x000000, 0x9A}}, 0x9A, 0x0000, 0x9A},
        {"16-bit PLA at $FFFF", 0x00, false, 0x68, 0xFFFF, {{0x000000, 0x34}, {0x000001, 0x12}}, 0x1234, 0x0001, 0x12},
        {"16-bit PLA at $FFFE", 0x00, false, 0x68, 0xFFFE, {{0x00FFFF, 0x34}, {0x000000, 0x12}}, 0x1234, 0x0000, 0x12},
        {"emulation PLA at $01FF", 0x30, true, 0x68, 0x01FF, {{0x000100, 0x42}}, 0x42, 0x0100, 0x42},
        {"emulation PLD at $01FF", 0x30, true, 0x2B, 0x01FF, {{0x000200, 0xCD}, {0x000201, 0xAB}}, 0xABCD, 0x0101,
         0xAB},
        {"emulation PLA at $01FF still wraps in page $01", 0x30, true, 0x68, 0x01FF, {{0x000100, 0x3C}}, 0x3C, 0x0100,
         0x3C},
        {"emulation PLP at $01FF still wraps in page $01", 0x30, true, 0x28, 0x01FF, {{0x000100, 0xC3}}, 0, 0x0100,
         0xC3},
        {"emulation PLB at $01FF reads $0200", 0x30, true, 0xAB, 0x01FF, {{0x000200, 0x7F}}, 0x7F, 0x0100, 0x7F},
    };
    // clang-format on
    for (const Case &c : cases) {
        NextRow();
        SetP(c.p, c.e);
        Registers.S.W = c.s;
        for (auto [a, v] : c.memory)
            Poke(a, {v});
        Program(0x7E8000, {c.opcode});
        // The expected Step() result is 20 plus 8 per pulled byte. A 16-bit PLA, which pulls two
        // bytes, gives 8 + 12 + 16 = 36.
        EXPECT_EQ(Step(), 8 + 12 + 8 * static_cast<int>(c.memory.size())) << c.what;
        // The result is read from D for PLD and from the data bank for PLB; every other opcode
        // reads A. An 8-bit PLA replaces only the low byte, so the high byte is masked off before
        // comparing.
        uint16_t got = c.opcode == 0x2B ? Registers.D.W : c.opcode == 0xAB ? Registers.DB : Registers.A.W;
        if ((c.p & 0x20) && c.opcode == 0x68)
            got &= 0xFF;
        // PLP has no value to compare, so only S and OpenBus are checked for it.
        if (c.opcode != 0x28) {
            EXPECT_EQ(got, c.value) << c.what;
        }
        EXPECT_EQ(Registers.S.W, c.s_after) << c.what;
        EXPECT_EQ(OpenBus, c.open_bus) << c.what;
    }
    // The last case pulled $7F into the data bank, and ShiftedDB keeps that bank moved into bits
    // 16 to 23.
    EXPECT_EQ(ICPU.ShiftedDB, 0x7F0000u);
}

TEST_F(StackTest, EmulationPEIPointerLeavesTheDirectPage)
{
    // PEI ($FF) with D = $0200 and S = $0100: the pointer comes from $02FF
    // and $0300 (no page wrap, unlike (dp)), pushed to $0100 and $00FF.
    for (const CrvOpcodeHandler *table : {OpcodesE1, OpcodesSlow}) {
        SetUp();
        Registers.D.W = 0x0200;
        Registers.S.W = 0x0100;
        Poke(0x0002FF, {0xCD});
        Poke(0x000300, {0xAB});
        Poke(0x000200, {0xEE});
        Program(0x7E8000, {0xD4, 0xFF});
        Step(table);
        EXPECT_EQ(Peek(0x000100), 0xAB);
        EXPECT_EQ(Peek(0x0000FF), 0xCD);
        EXPECT_EQ(Registers.S.W, 0x01FE);
    }
}

// Pulling P selects the opcode and length tables. In emulation, M and X are forced on, so pulling
// $00 gives $30 and the E1 table paired with the M1X1 lengths.
TEST_F(StackTest, PullStatusChangesModes)
{
    struct Case {
        bool e;
        uint8_t pulled, p_after;
        const CrvOpcodeHandler *table;
        const uint8_t *lengths;
        // clang-format off
    } cases[] = {
        {false, 0x00, 0x00, OpcodesM0X0, OpLengthsM0X0},
        {false, 0x10, 0x10, OpcodesM0X1, OpLengthsM0X1},
        {false, 0x20, 0x20, OpcodesM1X0, OpLengthsM1X0},
        {true, 0x00, 0x30, OpcodesE1, OpLengthsM1X1},
    };
    // clang-format on
    for (const Case &c : cases) {
        NextRow();
        SetP(0x3F, c.e);
        Registers.S.W = 0x01F0;
        Registers.X.W = 0x00AB;
        Registers.Y.W = 0x00CD;
        Poke(0x0001F1, {c.pulled});
        Program(0x7E8000, {0x28});
        Step();
        EXPECT_EQ(Registers.P.B.l, c.p_after);
        EXPECT_EQ(ICPU.OpcodeTable, c.table);
        EXPECT_EQ(ICPU.OpLengthTable, c.lengths);
        EXPECT_EQ(ICPU.Carry, 0);
        // The pulled Z bit is clear in every case and Zero ends at 1, so a nonzero Zero stands for
        // a clear Z flag.
        EXPECT_EQ(ICPU.Zero, 1);
        EXPECT_EQ(ICPU.Overflow, 0);
        EXPECT_EQ(Registers.P.W & FlagEmulation, c.e ? FlagEmulation : 0);
    }
    // Pulling X = 1 clears the index high bytes.
    NextRow();
    SetP(0x00, false);
    Registers.S.W = 0x01F0;
    Registers.X.W = 0x1234;
    Registers.Y.W = 0x5678;
    Poke(0x0001F1, {0x10});
    Program(0x7E8000, {0x28});
    // X goes from 0 to 1 here, so $1234 becomes $0034 and $5678 becomes $0078.
    Step();
    EXPECT_EQ(Registers.X.W, 0x0034);
    EXPECT_EQ(Registers.Y.W, 0x0078);
}

TEST_F(StackTest, PushThenPullStatusRoundTrip)
{
    SetP(0x00, false);
    Registers.S.W = 0x01F0;
    ICPU.Carry = 1;
    ICPU.Zero = 0;
    ICPU.Negative = 0x80;
    ICPU.Overflow = 1;
    Registers.P.W |= FlagIRQ | FlagDecimal;
    Program(0x7E8000, {0x08, 0xE2, 0x30, 0x18, 0xB8, 0x28});
    // These five steps run PHP, SEP #$30, CLC, CLV and PLP. The pull restores carry, overflow, and
    // M and X clear, which undoes the three middle instructions.
    for (int i = 0; i < 5; i++)
        Step();
    // $C3 is N ($80, from Negative $80), V ($40), Z ($02, from Zero 0) and C ($01). The IRQ and
    // Decimal bits survive the round trip as well.
    EXPECT_EQ(Registers.P.W, FlagIRQ | FlagDecimal | 0xC3);
    EXPECT_EQ(ICPU.Carry, 1);
    EXPECT_EQ(ICPU.Overflow, 1);
    EXPECT_TRUE(FlagZ());
    EXPECT_TRUE(FlagN());
    EXPECT_EQ(ICPU.OpcodeTable, OpcodesM0X0);
}

}  // namespace
