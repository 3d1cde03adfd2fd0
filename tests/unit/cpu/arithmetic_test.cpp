// ADC and SBC in binary and decimal mode at both widths; compares, logical
// instructions and BIT.
#include "cpu_fixture.h"

namespace {

using corvid::test::CPUFixture;

// Adds RunImmediate to the CPU fixture so that each test can run one immediate-mode instruction
// under a chosen accumulator width, decimal mode and carry.
class ArithmeticTest : public CPUFixture {
protected:
    // Runs one immediate-mode instruction with A, the carry and the mode
    // set; the accumulator width follows `wide`.
    void RunImmediate(uint8_t opcode, bool wide, bool decimal, uint16_t a, uint16_t operand, int carry,
                      const CrvOpcodeHandler *forced = nullptr, uint8_t extra_p = 0)
    {
        NextRow();
        // In native mode, X (0x10) is always set, so the index registers stay 8-bit. M (0x20) is
        // set only for the narrow case, so wide gives P=0x10 and a 16-bit A. extra_p ORs in
        // further flags, such as V (0x40) for the logical tests.
        SetP(static_cast<uint8_t>((wide ? 0x10 : 0x30) | (decimal ? 0x08 : 0) | (carry ? 1 : 0) | extra_p), false);
        // The whole of A.W is written even for 8-bit runs, so callers can seed a high byte and
        // later check that it survives.
        Registers.A.W = a;
        // A 16-bit immediate is two bytes, low byte first, so PC ends at $8003 rather than $8002.
        if (wide)
            Program(0x7E8000, {opcode, static_cast<uint8_t>(operand), static_cast<uint8_t>(operand >> 8)});
        else
            Program(0x7E8000, {opcode, static_cast<uint8_t>(operand)});
        // A non-null forced table overrides the one Step picks from the fetch state.
        Step(forced);
    }
};

struct ArithCase {
    bool wide, decimal, subtract;
    uint16_t a, b;
    int carry_in;
    uint16_t result;
    // The carry and overflow expectations only apply when they are 0 or more.
    int carry, overflow;  // -1: not checked
};

TEST_F(ArithmeticTest, AddAndSubtract)
{
    // In a worked decimal case, 0x58 + 0x46 + carry 1 is 105 in BCD, so the result is 0x05 with
    // carry 1. In decimal SBC, 0x00 - 0x01 with carry 1 (no borrow) wraps to 0x99 with carry 0.
    const ArithCase cases[] = {
        // 8 bits, decimal.
        {false, true, false, 0x58, 0x46, 1, 0x05, 1, 1},
        {false, true, false, 0x99, 0x01, 0, 0x00, 1, -1},
        {false, true, false, 0x79, 0x01, 0, 0x80, 0, 1},
        {false, true, false, 0x50, 0x50, 0, 0x00, 1, 1},
        {false, true, false, 0x80, 0x80, 0, 0x60, 1, 1},
        {false, true, false, 0x0F, 0x01, 0, 0x16, -1, -1},
        {false, true, false, 0x0A, 0x00, 0, 0x10, -1, -1},
        {false, true, false, 0x1B, 0x00, 0, 0x21, -1, -1},
        {false, true, false, 0x9A, 0x00, 0, 0x00, 1, -1},
        {false, true, false, 0xFF, 0xFF, 1, 0x55, 1, -1},
        {false, true, true, 0x00, 0x01, 1, 0x99, 0, -1},
        {false, true, true, 0x10, 0x01, 1, 0x09, 1, -1},
        {false, true, true, 0x40, 0x13, 1, 0x27, -1, -1},
        {false, true, true, 0x32, 0x02, 0, 0x29, 1, -1},
        {false, true, true, 0x00, 0x0A, 1, 0x90, 0, -1},
        {false, true, true, 0x20, 0x0F, 1, 0x1B, 1, -1},
        {false, true, true, 0x80, 0x01, 1, 0x79, 1, 1},
        // 16 bits, decimal.
        {true, true, false, 0x9999, 0x0001, 0, 0x0000, 1, -1},
        {true, true, false, 0x7999, 0x0001, 0, 0x8000, -1, 1},
        {true, true, false, 0x00FF, 0x0001, 0, 0x0166, -1, -1},
        {true, true, false, 0xFFFF, 0x0001, 0, 0x6666, 1, -1},
        {true, true, true, 0x0000, 0x0001, 1, 0x9999, 0, -1},
        {true, true, true, 0x8000, 0x0001, 1, 0x7999, -1, 1},
        {true, true, true, 0x0100, 0x00FF, 1, 0x00AB, 1, -1},
        // Binary.
        {false, false, false, 0x50, 0x50, 0, 0xA0, 0, 1},
        {false, false, false, 0x80, 0x80, 0, 0x00, 1, 1},
        {false, false, true, 0x00, 0x01, 1, 0xFF, 0, 0},
        {false, false, true, 0x00, 0x01, 0, 0xFE, 0, 0},
        {true, false, false, 0x7FFF, 0x0001, 0, 0x8000, 0, 1},
        {true, false, false, 0xFFFF, 0x0001, 0, 0x0000, 1, 0},
        {true, false, true, 0x8000, 0x0001, 1, 0x7FFF, 1, 1},
        {true, false, true, 0x0000, 0x0001, 1, 0xFFFF, 0, 0},
    };
    // Each case runs twice, once through the table Step chooses and once forced through
    // OpcodesSlow, and both must give the same result.
    for (bool slow : {false, true}) {
        for (const ArithCase &c : cases) {
            // For 8-bit cases, A starts with a high byte of 0x12, which must come back unchanged.
            // For example, 0x1258 + 0x46 + 1 in decimal must give 0x1205.
            const uint16_t high = c.wide ? 0 : 0x1200;
            RunImmediate(c.subtract ? 0xE9 : 0x69, c.wide, c.decimal, high | c.a, c.b, c.carry_in,
                         slow ? OpcodesSlow : nullptr);
            SCOPED_TRACE(testing::Message() << std::hex << c.a << (c.subtract ? " - " : " + ") << c.b << " c"
                                            << c.carry_in << (c.decimal ? " dec" : " bin") << (slow ? " slow" : ""));
            EXPECT_EQ(Registers.A.W, high | c.result);
            if (c.carry >= 0) {
                EXPECT_EQ(ICPU.Carry, c.carry);
            }
            if (c.overflow >= 0) {
                EXPECT_EQ(ICPU.Overflow, c.overflow);
            }
            // N comes from the top bit at the active width, which is bit 15 when wide and bit 7
            // otherwise.
            const bool negative = c.wide ? (c.result & 0x8000) : (c.result & 0x80);
            EXPECT_EQ(FlagZ(), c.result == 0);
            EXPECT_EQ(FlagN(), negative);
            EXPECT_EQ(Registers.PC.s.PCw, c.wide ? 0x8003 : 0x8002);
        }
    }
}

// Checks the raw flag bytes. After 0x00FF + 1 = 0x0100, Zero holds 1 (Z clear) and Negative holds
// the result's high byte, 0x01.
TEST_F(ArithmeticTest, SixteenBitFlagBytes)
{
    RunImmediate(0x69, true, false, 0xFFFF, 0x0001, 0);
    EXPECT_EQ(ICPU.Zero, 0);
    EXPECT_EQ(ICPU.Negative, 0);
    RunImmediate(0x69, true, false, 0x00FF, 0x0001, 0);
    EXPECT_EQ(Registers.A.W, 0x0100);
    EXPECT_EQ(ICPU.Zero, 1);
    EXPECT_EQ(ICPU.Negative, 0x01);
}

struct CompareCase {
    uint8_t opcode;
    bool wide;
    uint16_t a, b;
    int carry;
    uint8_t zero, negative;
};

TEST_F(ArithmeticTest, CompareFlagBytes)
{
    // In 16-bit mode, Negative expects the high byte of A minus the operand. For example, 0x8000 -
    // 0x0001 = 0x7FFF gives 0x7F, and carry 1 means no borrow.
    const CompareCase cases[] = {
        {0xC9, false, 0x40, 0x41, 0, 0xFF, 0xFF}, {0xC9, false, 0x40, 0x40, 1, 0x00, 0x00},
        {0xC9, true, 0x8000, 0x0001, 1, 1, 0x7F}, {0xC9, true, 0x0000, 0xFFFF, 0, 1, 0x00},
        {0xC9, true, 0x1234, 0x1234, 1, 0, 0x00},
    };
    for (const CompareCase &c : cases) {
        RunImmediate(c.opcode, c.wide, false, c.a, c.b, 0);
        SCOPED_TRACE(testing::Message() << std::hex << c.a << " cmp " << c.b);
        EXPECT_EQ(ICPU.Carry, c.carry);
        EXPECT_EQ(ICPU.Zero, c.zero);
        EXPECT_EQ(ICPU.Negative, c.negative);
        // A compare only sets flags, so A must keep its value.
        EXPECT_EQ(Registers.A.W, c.a);
    }
}

TEST_F(ArithmeticTest, IndexCompareFollowsIndexWidth)
{
    // M0X1: CPX # reads one byte and compares the low bytes.
    SetP(0x10, false);
    Registers.X.W = 0x0034;
    // The trailing 0xEA must not be read as part of the operand, because an 8-bit CPX # takes one
    // byte.
    Program(0x7E8000, {0xE0, 0x34, 0xEA});
    Step();
    EXPECT_EQ(Registers.PC.s.PCw, 0x8002);
    EXPECT_TRUE(FlagZ());
    EXPECT_EQ(ICPU.Carry, 1);
    // M1X0: two bytes, 16-bit compare.
    NextRow();
    // With M1X0 the index is 16-bit. 0x1234 - 0x1235 = 0xFFFF, so it borrows (carry 0), Z is clear
    // and the stored high byte is 0xFF.
    SetP(0x20, false);
    Registers.X.W = 0x1234;
    Program(0x7E8000, {0xE0, 0x35, 0x12});
    Step();
    EXPECT_EQ(Registers.PC.s.PCw, 0x8003);
    EXPECT_EQ(ICPU.Carry, 0);
    EXPECT_EQ(ICPU.Zero, 1);
    EXPECT_EQ(ICPU.Negative, 0xFF);
}

TEST_F(ArithmeticTest, LogicalKeepHighByteCarryAndOverflow)
{
    struct Case {
        uint8_t opcode;
        uint8_t a, b, result;
    } cases[] = {{0x29, 0xF0, 0x3C, 0x30}, {0x09, 0xF0, 0x0F, 0xFF}, {0x49, 0xFF, 0xFF, 0x00}};
    for (const Case &c : cases) {
        // Carry and V (0x40) are set before the instruction, and AND, ORA and EOR must leave both
        // of them alone along with A's high byte 0xAB.
        RunImmediate(c.opcode, false, false, static_cast<uint16_t>(0xAB00 | c.a), c.b, 1, nullptr, 0x40);
        EXPECT_EQ(ICPU.Overflow, 1);
        EXPECT_EQ(Registers.A.W, 0xAB00 | c.result);
        EXPECT_EQ(ICPU.Carry, 1);
        EXPECT_EQ(FlagZ(), c.result == 0);
        EXPECT_EQ(FlagN(), (c.result & 0x80) != 0);
    }
}

TEST_F(ArithmeticTest, BitImmediateAndMemory)
{
    // Immediate: Z only, N and V keep their values, at both widths.
    for (bool wide : {false, true}) {
        NextRow();
        // Both values set N and V; 0xF0 also sets M for 8 bits, while 0xD0 leaves A at 16 bits.
        SetP(static_cast<uint8_t>(wide ? 0xD0 : 0xF0), false);  // N and V set
        Registers.A.W = 0x0001;
        // A zero operand makes A AND operand zero, so Z is set. Three bytes are placed so that
        // both widths find their operand.
        Program(0x7E8000, {0x89, 0x00, 0x00});
        Step();
        EXPECT_TRUE(FlagZ());
        EXPECT_TRUE(FlagN());
        EXPECT_EQ(ICPU.Overflow, 1);
    }
    // BIT dp, 8 bits: $C0 with A = 0 gives N, V and Z.
    NextRow();
    SetP(0x30, false);
    Registers.A.W = 0;
    // The direct page is zero after the fixture reset, so dp $10 reads $00:0010.
    Poke(0x000010, {0xC0});
    Program(0x7E8000, {0x24, 0x10});
    Step();
    EXPECT_TRUE(FlagN());
    EXPECT_EQ(ICPU.Overflow, 1);
    EXPECT_TRUE(FlagZ());
    // 16 bits: operand $4000, A = $4000.
    NextRow();
    SetP(0x00, false);
    Registers.A.W = 0x4000;
    // 0x4000 has bit 14 set, which gives V, and bit 15 clear. Negative keeps the high byte 0x40
    // and Zero is non-zero because A AND operand equals 0x4000.
    Poke(0x000010, {0x00, 0x40});
    Program(0x7E8000, {0x24, 0x10});
    Step();
    EXPECT_EQ(ICPU.Overflow, 1);
    EXPECT_EQ(ICPU.Negative, 0x40);
    EXPECT_EQ(ICPU.Zero, 1);
    EXPECT_EQ(Registers.A.W, 0x4000);
}

}  // namespace
