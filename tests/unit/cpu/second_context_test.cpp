// The instruction handlers instantiated a second time over a processor of
// their own (registers, flags, flat memory, cycle count, no line events, no
// emulation table), the way a coprocessor with this instruction set uses
// them. The main CPU's records must stay untouched.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cpu/cpu_opcode_table.h"
#include "harness.h"

namespace {

struct OtherCPU {
    CPURegisters regs;
    uint8_t carry, zero, negative, overflow;
    uint32_t shifted_pb, shifted_db;
    uint8_t open_bus;
    uint8_t *fetch_base;
    int32_t cycles;
    uint8_t waiting;
    uint32_t flags;
    const CrvOpcodeHandler *table;
};
OtherCPU other;
std::vector<uint8_t> memory(1 << 24);

struct OtherContext;
extern const CrvOpcodeHandler *const kOtherTables[4];

struct OtherContext {
    static CPURegisters &R() { return other.regs; }
    static uint8_t &Carry() { return other.carry; }
    static uint8_t &Zero() { return other.zero; }
    static uint8_t &Negative() { return other.negative; }
    static uint8_t &Overflow() { return other.overflow; }
    static uint32_t &ShiftedPB() { return other.shifted_pb; }
    static uint32_t &ShiftedDB() { return other.shifted_db; }
    static uint8_t &Bus() { return other.open_bus; }
    static const uint8_t *FetchBase() { return other.fetch_base; }
    static int32_t MemSpeed() { return 1; }
    static int32_t MemSpeedx2() { return 2; }
    static uint8_t &WaitingForInterrupt() { return other.waiting; }
    static uint32_t &Flags() { return other.flags; }
    static void AddCycles(int32_t n) { other.cycles += n; }
    static uint8_t ReadByte(uint32_t a)
    {
        other.cycles += 1;
        return memory[a & 0xFFFFFF];
    }
    static uint16_t ReadWord(uint32_t a, CrvWrapMode w)
    {
        const uint8_t lo = ReadByte(a);
        return static_cast<uint16_t>(lo | (ReadByte(CrvWordSecondAddress(a, w)) << 8));
    }
    static void WriteByte(uint8_t v, uint32_t a)
    {
        other.cycles += 1;
        memory[a & 0xFFFFFF] = v;
    }
    static void WriteWord(uint16_t v, uint32_t a, CrvWrapMode w, CrvWriteOrder o)
    {
        if (o == WriteHighFirst) {
            WriteByte(static_cast<uint8_t>(v >> 8), CrvWordSecondAddress(a, w));
            WriteByte(static_cast<uint8_t>(v), a);
        } else {
            WriteByte(static_cast<uint8_t>(v), a);
            WriteByte(static_cast<uint8_t>(v >> 8), CrvWordSecondAddress(a, w));
        }
    }
    static void SetProgramFetchBase(uint32_t a)
    {
        other.regs.PC.PBPC = a & 0xFFFFFF;
        other.shifted_pb = a & 0xFF0000;
        other.fetch_base = memory.data() + (a & 0xFF0000);
    }
    // No emulation table: E runs the 8-bit native table.
    static void SelectTables()
    {
        CPURegisters &r = other.regs;
        if (r.P.W & FlagIndex)
            r.X.B.h = r.Y.B.h = 0;
        const bool e = r.P.W & FlagEmulation;
        const int m = e || (r.P.W & FlagMemory) ? 1 : 0, x = e || (r.P.W & FlagIndex) ? 1 : 0;
        other.table = kOtherTables[m * 2 + x];
    }
    static void ClearInterruptFlag() { other.regs.P.W &= ~FlagIRQ; }
    static void SetInterruptFlag() { other.regs.P.W |= FlagIRQ; }
    static constexpr bool kJMLExtraCycle = true;
    static int32_t WAICycles() { return CoreSettings.ExtraSlowAccessCycles; }
};

template <class F>
constexpr const auto &OtherTable = CrvOpcodeTableBuilder<OtherContext, F>::kTable;

const CrvOpcodeHandler *const kOtherTables[4] = {OtherTable<FlavourM0X0>.data(), OtherTable<FlavourM0X1>.data(),
                                                 OtherTable<FlavourM1X0>.data(), OtherTable<FlavourM1X1>.data()};

class SecondContextTest : public ::testing::Test {
protected:
    corvid::test::Host host;

    void SetUp() override
    {
        std::memset(&other, 0, sizeof other);
        std::fill(memory.begin(), memory.end(), 0);
        other.regs.P.W = 0x34 | FlagEmulation;
        other.regs.S.W = 0x01FF;
        CrvUnpackFlags<OtherContext>();
        OtherContext::SelectTables();
        std::memset(&Registers, 0, sizeof Registers);
        std::memset(&ICPU, 0, sizeof ICPU);
        OpenBus = 0x77;
    }

    void Load(uint32_t a, std::initializer_list<uint8_t> code)
    {
        std::copy(code.begin(), code.end(), memory.begin() + a);
        OtherContext::SetProgramFetchBase(a);
    }

    void Step(bool slow = false)
    {
        const uint8_t op = other.fetch_base[other.regs.PC.s.PCw];
        other.cycles += 1;
        other.regs.PC.s.PCw++;
        (slow ? OtherTable<FlavourSlow>.data() : other.table)[op]();
    }
};

TEST_F(SecondContextTest, RunsOnItsOwnState)
{
    // CLC XCE (carry now 1) REP #$38 SED; LDA #$0999; ADC #$0001; STA $1000;
    // JSR sub; LDA #0; MVN $00,$00 (one byte); STP. sub: PHA PLA RTS.
    Load(0x008000, {0x18, 0xFB, 0xC2, 0x38, 0xF8, 0xA9, 0x99, 0x09, 0x69, 0x01, 0x00, 0x8D,
                    0x00, 0x10, 0x20, 0x00, 0x90, 0xA9, 0x00, 0x00, 0x54, 0x00, 0x00, 0xDB});
    std::copy_n(std::initializer_list<uint8_t>{0x48, 0x68, 0x60}.begin(), 3, memory.begin() + 0x9000);
    for (int i = 0; i < 20 && !(other.flags & CPUFlagHalted); i++)
        Step();
    EXPECT_EQ(other.flags & CPUFlagHalted, CPUFlagHalted);
    EXPECT_EQ(memory[0x1000] | (memory[0x1001] << 8), 0x1001);
    EXPECT_EQ(other.regs.A.W, 0xFFFF);
    EXPECT_EQ(other.table, OtherTable<FlavourM0X0>.data());
    EXPECT_EQ(other.regs.S.W, 0x01FF);
    // The main CPU's records saw nothing.
    EXPECT_EQ(Registers.A.W, 0);
    EXPECT_EQ(Registers.PC.PBPC, 0u);
    EXPECT_EQ(ICPU.Carry, 0);
    EXPECT_EQ(OpenBus, 0x77);
}

TEST_F(SecondContextTest, EmulationModeRunsTheNativeTable)
{
    // JSL at S = $0100 through the 8-bit native table leaves the page;
    // through the slow table it keeps S in page $01.
    other.regs.S.W = 0x0100;
    Load(0x008000, {0x22, 0x00, 0x90, 0x00});
    Step();
    EXPECT_EQ(other.regs.S.W, 0x00FD);
    other.regs.S.W = 0x0100;
    Load(0x008000, {0x22, 0x00, 0x90, 0x00});
    Step(true);
    EXPECT_EQ(other.regs.S.W, 0x01FD);
    // PLP of $00 in emulation mode keeps M and X clear in P.
    other.regs.S.W = 0x01F0;
    Load(0x008000, {0x28});
    Step();
    EXPECT_EQ(other.regs.P.W, FlagEmulation);
    EXPECT_EQ(other.table, OtherTable<FlavourM1X1>.data());
}

TEST_F(SecondContextTest, OwnInterruptFlagJumpAndWaitCosts)
{
    Load(0x008000, {0x58});
    Step();
    EXPECT_EQ(other.regs.P.W & FlagIRQ, 0);
    EXPECT_EQ(Timings.IRQFlagChanging, 0);
    // JML costs one internal cycle more than on the main CPU.
    Load(0x008000, {0x5C, 0x00, 0x90, 0x00});
    other.cycles = 0;
    Step();
    EXPECT_EQ(other.cycles, 1 + 3 + CoreSettings.FastAccessCycles);
    Load(0x009000, {0xCB});
    other.cycles = 0;
    Step();
    EXPECT_EQ(other.cycles, 1 + CoreSettings.ExtraSlowAccessCycles);
    EXPECT_EQ(other.waiting, 1);
}

}  // namespace
