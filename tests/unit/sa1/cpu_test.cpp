// The SA-1's processor: dispatch at 4 KB block ends, the costs where it
// differs from the main CPU, interrupt intake and priority, the timer's
// edges, and a long hold.
#include "../cpu/opcode_costs.h"
#include "sa1_fixture.h"

namespace corvid::test {
namespace {

class SA1CPUTest : public SA1Fixture {
protected:
    int32_t one = 0;

    void SetUp() override
    {
        SA1Fixture::SetUp();
        one = static_cast<int32_t>(CoreSettings.FastAccessCycles);
        std::memset(Memory.ROM + 0x2000, 0xEA, 0x200);
        Vectors();
    }

    // IRQ and NMI handlers: NOPs at $00:A000 and $00:A100.
    void Vectors()
    {
        rf[0x2207] = 0x00;
        rf[0x2208] = 0xA0;
        rf[0x2205] = 0x00;
        rf[0x2206] = 0xA1;
    }

    uint16_t PC() const { return SA1Registers.PC.s.PCw; }
};

TEST_F(SA1CPUTest, BlockEndsDispatchThroughTheSlowTable)
{
    // JSR in emulation mode at S = $0100: the 8-bit native table pushes on
    // the full S, the slow table (like the main CPU) keeps it in page $01.
    struct Case {
        uint32_t at;
        uint16_t s_after;
    };
    const Case cases[] = {
        {0x0FFC, 0x00FE},  // last byte at $xFFE: mode table
        {0x0FFD, 0x01FE},  // last byte at $xFFF: slow table
        {0x1FFD, 0x01FE},
    };
    for (const Case &c : cases) {
        NextRow();
        Code(c.at, {0x20, 0x00, 0x90});
        SA1Registers.S.W = 0x0100;
        Step();
        EXPECT_EQ(SA1Registers.S.W, c.s_after) << std::hex << c.at;
        EXPECT_EQ(PC(), 0x9000);
    }
}

TEST_F(SA1CPUTest, EmulationModeRunsTheNativeTable)
{
    // JSL leaves page $01; PLP keeps the pulled M and X clear in P.
    Code(0x0000, {0x22, 0x00, 0x90, 0x00});
    SA1Registers.S.W = 0x0100;
    Step();
    EXPECT_EQ(SA1Registers.S.W, 0x00FD);
    Code(0x0000, {0x28});
    SA1Registers.S.W = 0x01F0;
    rf[0x3000 + 0x1F1] = 0x00;
    Step();
    EXPECT_EQ(SA1Registers.P.W, FlagEmulation);
    EXPECT_EQ(SA1.OpcodeTable, SA1OpcodesM1X1);
    EXPECT_EQ(SA1.LengthTable, OpLengthsM1X1);
}

TEST_F(SA1CPUTest, MainCPUFixesHoldOnTheSA1)
{
    // 16-bit absolute data crosses into the next bank: $3F:FFFF is ROM,
    // $40:0000 BW-RAM.
    Code(0x0000, {0xAE, 0xFF, 0xFF});  // LDX $FFFF
    Native(0x20);
    SA1Registers.DB = 0x3F;
    SA1.ShiftedDB = 0x3F0000;
    Memory.ROM[0x1FFFFF] = 0x34;
    Memory.SRAM[0] = 0x12;
    Step();
    EXPECT_EQ(SA1Registers.X.W, 0x1234);

    // PLB in emulation mode pulls on the full S: from $01FF it reads $0200.
    Code(0x0000, {0xAB});
    SA1Registers.P.W = 0x134;
    CrvSelectSA1Tables();
    SA1Registers.S.W = 0x01FF;
    rf[0x3000 + 0x200] = 0x7E;
    Step();
    EXPECT_EQ(SA1Registers.DB, 0x7E);
    EXPECT_EQ(SA1.ShiftedDB, 0x7E0000u);

    // STP: fetched and run again and again, each time with an internal
    // cycle as WAI; no interrupt gets through; the end of a reset hold
    // starts the SA-1 again.
    Code(0x0000, {0xDB});
    EXPECT_EQ(Step(), one + 2 * one);
    EXPECT_EQ(Step(), one + 2 * one);
    EXPECT_EQ(PC(), 0x8000);
    EXPECT_EQ(SA1.Flags & 0x1001, 0x1001u);
    rf[0x2200] = 0x90;
    rf[0x220A] = 0x80;
    Native(0x30);
    Step();
    EXPECT_EQ(PC(), 0x8000);
    Code(0x0100, {0xEA});
    Step();
    EXPECT_EQ(PC(), 0x8101);
    EXPECT_EQ(SA1.Flags & CPUFlagHalted, 0u);
}

TEST_F(SA1CPUTest, EveryOpcodeAgainstTheInstructionTable)
{
    // Each cycle of the instruction set's table is one SA-1 cycle, two for
    // a BW-RAM access. Data, stack and pointers all lie in I-RAM (D = 0,
    // DB = 0, S = $01F0, operands $0010); what is read from the program
    // bank costs what the code's memory costs.
    namespace oc = corvid::test::opcode_costs;
    const struct {
        const char *what;
        uint32_t pc;
        uint8_t *bytes;
        int32_t program;
    } places[] = {
        {"I-RAM", 0x000100, rf + 0x3100, one},
        {"ROM", 0x008000, Memory.ROM, one},
        {"BW-RAM", 0x408000, Memory.SRAM + 0x8000, 2 * one},
    };
    const oc::Mode modes[] = {
        {"M1X1", false, false, false, 0x30, SA1OpcodesM1X1},
        {"M1X0", false, false, true, 0x20, SA1OpcodesM1X0},
        {"M0X0", false, true, true, 0x00, SA1OpcodesM0X0},
        {"M0X1", false, true, false, 0x10, SA1OpcodesM0X1},
    };
    for (const auto &place : places) {
        for (const oc::Mode &mode : modes) {
            for (int op = 0; op < 256; op++) {
                NextRow();
                Code(0x0000, {0xEA});
                const uint8_t code[] = {static_cast<uint8_t>(op), 0x10, 0x00, 0x00};
                std::copy(std::begin(code), std::end(code), place.bytes);
                Native(mode.p);
                SA1Registers.A.W = 0;
                SA1Registers.X.W = 4;
                SA1Registers.Y.W = 8;
                SA1Registers.S.W = 0x01F0;
                SA1Registers.D.W = 0;
                SA1Registers.DB = 0;
                SA1.ShiftedDB = 0;
                CrvSetSA1ProgramFetchBase(place.pc);
                oc::Cost c = oc::Expect(static_cast<uint8_t>(op), mode);
                const std::string mn = oc::kOpcodes[op];
                // Two internal cycles for WAI and STP.
                if (mn == "WAI" || mn == "STP")
                    c.io = 2;
                const std::string what = mn + " in " + mode.name + " from " + place.what;
                EXPECT_EQ(Step(), place.program * c.program + one * (c.data + c.io)) << what;
                if (c.sequential) {
                    EXPECT_EQ(PC(), static_cast<uint16_t>(place.pc + c.length)) << what;
                }
            }
        }
    }
}

TEST_F(SA1CPUTest, WAIRepeatsAndBWRAMCodeReadsROMAtFullSpeed)
{
    // WAI: two internal cycles each time, PC staying on it.
    Code(0x0000, {0xCB});
    EXPECT_EQ(Step(), one + 2 * one);
    EXPECT_EQ(SA1.WaitingForInterrupt, 1);
    EXPECT_EQ(Step(), one + 2 * one);
    EXPECT_EQ(PC(), 0x8000);

    // Code in BW-RAM fetches at half speed; its ROM read takes one cycle.
    Memory.SRAM[0x8000] = 0xAD;  // LDA $C000
    Memory.SRAM[0x8001] = 0x00;
    Memory.SRAM[0x8002] = 0xC0;
    SA1.WaitingForInterrupt = 0;
    CrvSetSA1ProgramFetchBase(0x408000);
    EXPECT_EQ(Step(), 6 * one + one);
    CrvSetSA1ProgramFetchBase(0x008000);
    std::copy_n(Memory.SRAM + 0x8000, 3, Memory.ROM);
    EXPECT_EQ(Step(), 4 * one);
}

TEST_F(SA1CPUTest, WritesCostWhatTheirMemoryCosts)
{
    // STA abs, 8-bit: opcode, two operand bytes, one write.
    struct Case {
        uint16_t address;
        int32_t write;
    };
    const Case cases[] = {
        {0x0010, one},      // I-RAM
        {0x3010, one},      // I-RAM at its other address
        {0x6010, 2 * one},  // BW-RAM window
        {0x2300, one},      // registers
        {0x1000, one},      // nothing
        {0x9000, one},      // ROM: dropped
    };
    for (const Case &c : cases) {
        NextRow();
        Code(0x0000, {0x8D, static_cast<uint8_t>(c.address), static_cast<uint8_t>(c.address >> 8)});
        Native(0x30);
        SA1Registers.DB = 0;
        SA1.ShiftedDB = 0;
        EXPECT_EQ(Step(), 3 * one + c.write) << std::hex << c.address;
    }
    // A 16-bit store into BW-RAM through bank $40: two slow writes.
    NextRow();
    Code(0x0000, {0x8F, 0x00, 0x10, 0x40});
    Native(0x00);
    SA1Registers.A.W = 0xBEEF;
    EXPECT_EQ(Step(), 4 * one + 4 * one);
    EXPECT_EQ(Memory.SRAM[0x1000], 0xEF);
    EXPECT_EQ(Memory.SRAM[0x1001], 0xBE);
}

TEST_F(SA1CPUTest, CLIActsAtOnceAndTheIRQComesNextStep)
{
    Code(0x0000, {0x58, 0xEA, 0xEA});
    CrvWriteSA1Register(0x80, 0x220A);
    Step();
    EXPECT_EQ(SA1Registers.P.W & FlagIRQ, 0);
    EXPECT_EQ(Timings.IRQFlagChanging, 0);
    CrvWriteSA1Register(0x80, 0x2200);  // the main CPU's interrupt request
    Step();
    EXPECT_EQ(PC(), 0xA000);
    EXPECT_EQ(SA1Registers.P.W & FlagIRQ, FlagIRQ);
    EXPECT_EQ(rf[0x2301] & 0x80, 0x80);
    // Pushed in emulation mode: the return address past the CLI, then P.
    EXPECT_EQ(SA1Registers.S.W, 0x01FC);
    EXPECT_EQ(CrvReadSA1BusWord(0x0001FE, WrapPage), 0x8001);
}

TEST_F(SA1CPUTest, InterruptPriority)
{
    struct Case {
        uint8_t enables;  // $220A
        uint8_t request;  // $2200 bits 7 and 4
        uint8_t acknowledged;
        uint16_t pc;   // where the step ends
        uint8_t flag;  // $2301 bit raised by the intake
    };
    const Case cases[] = {
        {0xE0, 0x80, 0x00, 0xA000, 0x40},  // timer first
        {0xE0, 0x80, 0x40, 0xA000, 0x20},  // then DMA
        {0xE0, 0x80, 0x60, 0xA000, 0x80},  // then the main CPU
        {0xE0, 0x80, 0xE0, 0x8001, 0x00},  // all acknowledged: none
        {0x00, 0x00, 0x00, 0x8001, 0x00},  // nothing enabled
        {0xE0, 0x90, 0x00, 0xA100, 0x10},  // NMI before every IRQ
    };
    for (const Case &c : cases) {
        NextRow();
        Code(0x0000, {0xEA});
        Native(0x30);
        rf[0x220A] = c.enables;
        rf[0x220B] = c.acknowledged;
        rf[0x2301] = 0;
        rf[0x2200] = c.request;
        Step();
        EXPECT_EQ(PC(), c.pc) << std::hex << int(c.enables) << " " << int(c.acknowledged);
        EXPECT_EQ(rf[0x2301] & 0xF0 & ~(c.request & 0x80), c.flag & ~(c.request & 0x80));
        if (c.flag == 0x10)
            EXPECT_EQ(rf[0x220B] & 0x10, 0x10);
        else
            EXPECT_EQ(rf[0x220B], c.acknowledged) << "an IRQ stays pending until acknowledged";
    }
}

TEST_F(SA1CPUTest, NMIIgnoresIAndWakesWAI)
{
    Code(0x0000, {0xCB, 0xEA});
    Native(0x34);
    rf[0x220A] = 0x80;
    Step();
    ASSERT_EQ(SA1.WaitingForInterrupt, 1);
    rf[0x2200] = 0x90;
    Step();
    EXPECT_EQ(PC(), 0xA100);
    EXPECT_EQ(SA1.WaitingForInterrupt, 0);
    // The return address is past the WAI; the IRQ waits for I.
    EXPECT_EQ(CrvReadSA1BusWord(static_cast<uint16_t>(SA1Registers.S.W + 2), WrapBank), 0x8001);
    Step();
    EXPECT_EQ(PC(), 0xA101);
}

class SA1TimerTest : public SA1CPUTest {
protected:
    // Runs whole lines of a held SA-1, main-CPU steps `step` master cycles
    // apart, rebasing at each line end as the scheduler does; counts the
    // timer's rising edges.
    int RunLines(int lines, int32_t step = 40)
    {
        int edges = 0;
        for (int l = 0; l < lines; l++) {
            for (int32_t t = step; t <= Timings.H_Max; t += step) {
                CPU.Cycles = t;
                CrvRunSA1();
                if (rf[0x2301] & 0x40) {
                    edges++;
                    rf[0x2301] &= ~0x40;
                }
            }
            CPU.Cycles -= Timings.H_Max;
            SA1.Cycles -= 3 * Timings.H_Max;
            SA1.PrevCycles -= 3 * Timings.H_Max;
        }
        return edges;
    }
};

TEST_F(SA1TimerTest, MatchesAreEdges)
{
    struct Case {
        uint8_t control;  // $2210
        uint16_t h, v;
        int lines;
        int edges;
    };
    const Case cases[] = {
        {0x01, 100, 0, 10, 10},                          // H only: once per line
        {0x02, 0, 5, 262, 1},                            // V only: once per frame
        {0x02, 0, 5, 524, 2},   {0x03, 200, 7, 262, 1},  // both
        {0x03, 400, 7, 262, 0},                          // dot 400 is past the line
        {0x00, 100, 5, 262, 0}, {0x82, 0, 3, 200, 1},    // linear: 2048-cycle lines
    };
    for (const Case &c : cases) {
        NextRow();  // held: the timer runs all the same
        rf[0x2210] = c.control;
        SA1.HTimerIRQPos = c.h;
        SA1.VTimerIRQPos = c.v;
        EXPECT_EQ(RunLines(c.lines), c.edges) << int(c.control) << " " << c.h << " " << c.v;
    }
}

TEST_F(SA1TimerTest, RaisingTheTimerFlagMakesItPending)
{
    rf[0x2210] = 0x01;
    SA1.HTimerIRQPos = 10;
    rf[0x220A] = 0x40;
    rf[0x220B] = 0x40;
    RunLines(1);
    EXPECT_EQ(rf[0x220B] & 0x40, 0);
}

TEST_F(SA1TimerTest, OneLineAtMostPerAdvance)
{
    SA1.HCounter = 0;
    SA1.VCounter = 0;
    SA1.PrevCycles = 0;
    SA1.Cycles = 3 * 3000;
    CrvAdvanceSA1Timer();
    EXPECT_EQ(SA1.HCounter, 3000 - Timings.H_Max_Master);
    EXPECT_EQ(SA1.VCounter, 1);
    // A count of master cycles: the units short of one wait for the next.
    SA1.HCounter = 0;
    SA1.PrevCycles = 0;
    SA1.Cycles = 3 * 10 + 2;
    CrvAdvanceSA1Timer();
    EXPECT_EQ(SA1.HCounter, 10);
    EXPECT_EQ(SA1.PrevCycles, 30);
}

TEST_F(SA1TimerTest, LongHoldKeepsTheCountInStep)
{
    // About ten minutes of lines, held.
    for (int l = 0; l < 600 * 60 * 262; l++) {
        CPU.Cycles = Timings.H_Max;
        CrvRunSA1();
        CPU.Cycles -= Timings.H_Max;
        SA1.Cycles -= 3 * Timings.H_Max;
        SA1.PrevCycles -= 3 * Timings.H_Max;
    }
    EXPECT_GE(SA1.Cycles, -3 * Timings.H_Max);
    EXPECT_LE(SA1.Cycles, 3 * Timings.H_Max);
    // Released, the first step runs only up to the main CPU's time.
    Code(0x0000, {0x80, 0xFE});  // BRA to itself
    CPU.Cycles = 100;
    CrvRunSA1();
    EXPECT_GE(SA1.Cycles, 300);
    EXPECT_LT(SA1.Cycles, 300 + 4 * one);
}

}  // namespace
}  // namespace corvid::test
