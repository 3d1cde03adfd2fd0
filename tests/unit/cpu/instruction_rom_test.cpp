// The cpu_instructions test ROM runs through the frame loop; its ADC/SBC
// grids are checked against a reference written from the arithmetic rules,
// its single cases against fixed values.
#include <gtest/gtest.h>

#include "harness.h"
#include "memory/memmap.h"

namespace {

struct Result {
    uint32_t value;
    bool carry, overflow;
};

// ADC/SBC on `bits`-bit values. A subtraction adds the ones' complement.
Result Reference(bool subtract, bool decimal, int bits, uint32_t a, uint32_t b, int carry)
{
    // For 8 bits, mask is $FF and top is $80, the sign bit used for V and N.
    const uint32_t mask = (1u << bits) - 1, top = 1u << (bits - 1);
    if (subtract)
        b = ~b & mask;
    if (!decimal) {
        const uint32_t s = a + b + carry;
        // V is set when a and b agree in sign and s does not; for example $7F + $01 gives $80, and
        // ($7F^$80) & ($01^$80) & $80 is nonzero.
        return {s & mask, (s >> bits) != 0, ((a ^ s) & (b ^ s) & top) != 0};
    }
    // Decimal mode adds one four-bit digit per pass, low digit first. v holds the corrected sum so
    // far and d the digit carry into the next pass.
    const int digits = bits / 4;
    int32_t v = 0, d = carry;
    int32_t uncorrected = 0;
    for (int k = 0; k < digits; k++) {
        const int32_t unit = 1 << (4 * k);
        // The lower digits already corrected are carried into each pass through v's low bits.
        // Example: $58 + $46 with carry 0. Pass 0 gives 8 + 6 = 14, which is corrected to 20 with
        // d = 1. Pass 1 gives $50 + $40 + 4 + 16 = 164, which is corrected to 260, so the result
        // is $04 with the carry set.
        const int32_t low = k == 0 ? 0 : (v & (unit - 1));
        v = static_cast<int32_t>(a & (0xFu * unit)) + static_cast<int32_t>(b & (0xFu * unit)) + low + d * unit;
        // The top digit's sum before the +6/-6 correction is kept because V is judged on it, not
        // on the corrected value.
        if (k == digits - 1)
            uncorrected = v;
        // Subtraction takes 6 from a digit that produced no carry. Addition adds 6 to a digit that
        // reached 10 or more.
        if (subtract) {
            if (v < 16 * unit)
                v -= 6 * unit;
        } else if (v >= 10 * unit) {
            v += 6 * unit;
        }
        d = v >= 16 * unit ? 1 : 0;
    }
    const bool overflow = ((a & top) == (b & top)) && ((static_cast<uint32_t>(uncorrected) & top) != (a & top));
    // The decimal carry is any overflow of the corrected v past the width; the example above gives
    // 260 ≥ 256.
    return {static_cast<uint32_t>(v) & mask, v >= static_cast<int32_t>(mask + 1), overflow};
}

const uint32_t kValues8[] = {0x00, 0x01, 0x09, 0x0F, 0x10, 0x45, 0x58, 0x79, 0x80, 0x99, 0x9A, 0xFF};
const uint32_t kValues16[] = {0x0000, 0x0001, 0x0099, 0x00FF, 0x0100, 0x7999, 0x8000, 0x9999, 0xFFFF};

// Work RAM is read directly. RamWord is little-endian.
uint8_t Ram(uint32_t a) { return Memory.WorkRAM[a]; }
uint16_t RamWord(uint32_t a) { return static_cast<uint16_t>(Ram(a) | (Ram(a + 1) << 8)); }

class InstructionROM : public ::testing::Test {
protected:
    // The ROM loads and runs once for the whole suite, and every test then reads the work RAM it
    // left behind. If the load fails, loaded_ stays false and each test stops in SetUp.
    static void SetUpTestSuite()
    {
        host_ = new corvid::test::Host;
        loaded_ = host_->loadROM(CORVID_TEST_ROM_DIR "/cpu_instructions.sfc");
        if (loaded_)
            host_->runFrames(30);
    }
    static void TearDownTestSuite()
    {
        delete host_;
        host_ = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(loaded_);
        // The program writes $A5 here only when it has finished.
        ASSERT_EQ(Ram(0x0500), 0xA5) << "the program did not finish";
    }

    template <size_t N>
    void CheckGrid(const uint32_t (&values)[N], int bits, uint32_t base)
    {
        // Each record is the result (one or two bytes) followed by one byte of P, so the P byte
        // sits at at + stride - 1.
        const int stride = bits == 8 ? 2 : 3;
        uint32_t at = base;
        int failures = 0;
        // The walk must match the ROM's layout: ADC binary, ADC decimal, SBC binary, SBC decimal;
        // within each, every a, every b, then carry 0 and 1. With 8 bits that is 4·12·12·2 = 1152
        // records of 2 bytes from $2000. With 16 bits it is 648 records of 3 bytes from $3000.
        for (int op = 0; op < 4; op++) {
            const bool subtract = op >= 2, decimal = op & 1;
            for (uint32_t a : values)
                for (uint32_t b : values)
                    for (int c = 0; c < 2; c++, at += stride) {
                        const Result r = Reference(subtract, decimal, bits, a, b, c);
                        const uint32_t got = bits == 8 ? Ram(at) : RamWord(at);
                        const uint8_t p = Ram(at + stride - 1);
                        const bool n = (r.value >> (bits - 1)) & 1;
                        // P bits checked are C $01, Z $02, V $40 and N $80. Z and N come from the
                        // reference value.
                        const bool ok = got == r.value && ((p & 1) != 0) == r.carry &&
                                        ((p & 0x40) != 0) == r.overflow && ((p & 0x02) != 0) == (r.value == 0) &&
                                        ((p & 0x80) != 0) == n;
                        // Every mismatch is counted, but only the first ten are reported.
                        if (!ok && ++failures <= 10)
                            ADD_FAILURE() << std::hex << (subtract ? "SBC " : "ADC ") << (decimal ? "dec " : "bin ")
                                          << a << ", " << b << ", c" << c << ": got " << got << " P " << int(p)
                                          << ", want " << r.value << " C" << r.carry << " V" << r.overflow;
                    }
        }
        EXPECT_EQ(failures, 0);
    }

    static corvid::test::Host *host_;
    static bool loaded_;
};

corvid::test::Host *InstructionROM::host_ = nullptr;
bool InstructionROM::loaded_ = false;

TEST_F(InstructionROM, ArithmeticGridEightBits) { CheckGrid(kValues8, 8, 0x2000); }

TEST_F(InstructionROM, ArithmeticGridSixteenBits) { CheckGrid(kValues16, 16, 0x3000); }

TEST_F(InstructionROM, SingleCases)
{
    struct Case {
        const char *what;
        uint32_t at;
        uint8_t value;
    } cases[] = {
        {"emulation dp,X wraps in page $01", 0x400, 0x11},
        {"emulation dp,X with D = $0101 leaves the page", 0x401, 0x33},
        {"emulation (dp) pointer wraps in the page", 0x402, 0xAA},
        {"emulation PHA at $0100 leaves S = $01FF", 0x403, 0xFF},
        {"emulation PHA writes $0100", 0x404, 0x5A},
        {"emulation PLA at $01FF returns to $0100", 0x405, 0x00},
        {"emulation PLD reads $0200", 0x406, 0x34},
        {"emulation PLD reads $0201", 0x407, 0x12},
        {"emulation PLD ends at S = $0101", 0x408, 0x01},
        {"emulation JSR at $0100 leaves S = $01FE", 0x409, 0xFE},
        {"emulation RTS returns S to $0100", 0x40C, 0x00},
        {"emulation decimal $58 + $46", 0x40F, 0x04},
        {"emulation decimal carry", 0x410, 0x01},
        {"emulation TCS low byte", 0x411, 0x34},
        {"emulation TCS keeps page $01", 0x412, 0x01},
        {"TAX in M1X0: A low", 0x455, 0x12},
        {"TAX in M1X0: B kept", 0x456, 0xAB},
        {"TAX in M1X0: X low", 0x457, 0x12},
        {"TAX in M1X0: X high is B", 0x458, 0xAB},
        {"TXA in M0X1: low", 0x459, 0x34},
        {"TXA in M0X1: high cleared", 0x45A, 0x00},
        {"ASL abs $7F:FFFF low byte", 0x45B, 0x80},
        {"ASL abs $7F:FFFF high byte at $80:0000", 0x45C, 0x40},
        {"TSB abs $7F:FFFF low byte", 0x45D, 0x41},
        {"TSB abs $7F:FFFF leaves $7F:0000 alone", 0x45E, 0x20},
        {"TSB abs $7F:FFFF high byte at $80:0000", 0x45F, 0x41},
        {"MVN moved one byte", 0x470, 0xAA},
        {"16-bit PHA at S = 0: high byte at $00:0000", 0x468, 0xBE},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Ram(c.at), c.value) << c.what;
    }
    // The return address JSR pushed, against the one the program expects.
    EXPECT_EQ(Ram(0x40A), Ram(0x40D)) << "JSR return address high byte at $0100";
    EXPECT_EQ(Ram(0x40B), Ram(0x40E)) << "JSR return address low byte at $01FF";
    EXPECT_EQ(RamWord(0x451), 0x2211) << "16-bit LDA abs $7E:FFFF reads $7F:0000";
    EXPECT_EQ(RamWord(0x453), 0x2211) << "16-bit LDX abs $7E:FFFF reads $7F:0000";
    EXPECT_EQ(RamWord(0x460), 0x1234) << "PLP #$00 makes LDA # three bytes";
    EXPECT_EQ(RamWord(0x462), 0xFFFF) << "MVN ends with A = $FFFF";
    EXPECT_EQ(RamWord(0x464), 0x0601) << "MVN steps X";
    EXPECT_EQ(RamWord(0x466), 0xFFFE) << "16-bit PHA at S = 0 leaves S = $FFFE";
    // The mask $83 keeps only N, Z and C.
    EXPECT_EQ(Ram(0x46A) & 0x83, 0x01) << "CMP $8000 with 1: C set, N and Z clear";
}

}  // namespace
