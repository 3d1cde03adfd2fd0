// Every opcode of the six dispatch tables against its length and its cycle
// sum. The expected values come from the instruction set's published
// lengths and the per-mode charges (operand bytes, internal cycles, data
// bytes), computed independently of the handlers.
#include <string>

#include "cpu_fixture.h"
#include "opcode_costs.h"

namespace {

using namespace corvid::test::opcode_costs;

class OpcodeTableTest : public corvid::test::CPUFixture {};

TEST_F(OpcodeTableTest, EveryOpcodeLengthAndCycles)
{
    // Program bytes cost 10 (fast ROM set to an odd speed), data bytes 8
    // (work RAM), internal cycles 6, so each kind of charge shows apart.
    const Mode modes[] = {
        {"E1", true, false, false, 0x30, OpcodesE1},     {"M1X1", false, false, false, 0x30, OpcodesM1X1},
        {"M1X0", false, false, true, 0x20, OpcodesM1X0}, {"M0X0", false, true, true, 0x00, OpcodesM0X0},
        {"M0X1", false, true, false, 0x10, OpcodesM0X1},
    };
    const uint8_t *lengths[] = {OpLengthsM1X1, OpLengthsM1X1, OpLengthsM1X0, OpLengthsM0X0, OpLengthsM0X1};
    for (bool slow : {false, true}) {
        for (size_t mi = 0; mi < std::size(modes); mi++) {
            const Mode &mode = modes[mi];
            for (int op = 0; op < 256; op++) {
                NextRow();
                CPU.FastROMSpeed = 10;
                SetP(mode.p, mode.e);
                EXPECT_EQ(ICPU.OpcodeTable, mode.table) << mode.name;
                Registers.A.W = 0;
                Registers.X.W = 4;
                Registers.Y.W = 8;
                Registers.S.W = mode.e ? 0x01F0 : 0x1E00;
                SetDB(0x7E);
                Program(0xC08000, {static_cast<uint8_t>(op), 0x10, 0x10, 0x7E});
                const Cost c = Expect(static_cast<uint8_t>(op), mode);
                const int32_t cycles = Step(slow ? OpcodesSlow : nullptr);
                const std::string what = std::string(kOpcodes[op]) + " in " + (slow ? "Slow/" : "") + mode.name;
                EXPECT_EQ(cycles, 10 * c.program + 8 * c.data + 6 * c.io) << what;
                EXPECT_EQ(lengths[mi][op], c.length) << what;
                if (c.sequential) {
                    EXPECT_EQ(Registers.PC.s.PCw, 0x8000 + c.length) << what;
                } else if (c.pc) {
                    EXPECT_EQ(Registers.PC.s.PCw, c.pc) << what;
                }
            }
        }
    }
}

}  // namespace
