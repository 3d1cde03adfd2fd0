// Frame loop and interrupt entry, driven by a small handler table of the
// test's own: interrupt intake at instruction boundaries (NMI position, NMI
// over IRQ, the one-instruction delay of CLI and SEI, WAI wake-ups, level
// IRQs), block crossings, the deadlock stop, the movie step, and the pushes
// and vectors of NMI and IRQ.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bridge/core_settings.h"
#include "cpu/cpu.h"
#include "cpu/cpu_internal.h"
#include "cpu/cpu_state.h"
#include "cpu/cpu_status.h"
#include "cpu/timing.h"
#include "harness.h"
#include "memory/bus.h"
#include "memory/memmap.h"
#include "neighbour_calls.h"
#include "row_fixture.h"
#include "system/system.h"

using corvid::test::CallsNamed;
using corvid::test::neighbourCalls;

namespace {

// Opcodes of the test table.
enum : uint8_t {
    OpEndFrame = 0x02,  // ends the frame (the loop leaves at the next boundary)
    OpRTI = 0x40,       // emulation-mode RTI
    OpLateNMI = 0x42,   // what a $4200 write enabling the NMI in V-blank does
    OpJMP = 0x4C,       // JMP absolute
    OpCLI = 0x58,
    OpSEI = 0x78,
    OpWAI = 0xCB,
    OpNOP = 0xEA,
    OpSteppedWAI = 0x22,  // WAI without the skip: every repeat dispatched
    OpSTP = 0xDB,
    OpSteppedSTP = 0x44,  // STP without the skip
};

constexpr uint16_t kNMINative = 0x0400, kNMIEmulation = 0x0480, kIRQNative = 0x0500, kIRQEmulation = 0x0580;
constexpr uint16_t kProgram = 0x0200;

std::vector<uint32_t> trace;  // PB:PC of each instruction run through the test table
size_t traceLimit;

void Trace()
{
    trace.push_back(ICPU.ShiftedPB | static_cast<uint16_t>(Registers.PC.s.PCw - 1));
    if (trace.size() >= traceLimit)
        CPU.Flags |= CPUFlagFrameEnd;
    CrvAddCycles(static_cast<int32_t>(CoreSettings.FastAccessCycles));
}

void EndFrame()
{
    Trace();
    CPU.Flags |= CPUFlagFrameEnd;
}

void CLI()
{
    Trace();
    Timings.IRQFlagChanging |= 0x02;
}

void SEI()
{
    Trace();
    Timings.IRQFlagChanging |= 0x01;
}

void LateNMI()
{
    Trace();
    Timings.IRQFlagChanging |= 0x04;
}

void WAI()
{
    Trace();
    CPU.WaitingForInterrupt = 1;
    Registers.PC.s.PCw--;
}

// WAI as the core's handler ends: asking the loop to skip the repeats that
// nothing can end.
void SkippingWAI()
{
    WAI();
    CPU.Flags |= CPUFlagIdleRepeat;
}

void SteppedSTP()
{
    Trace();
    CPU.Flags |= CPUFlagHalted | 0x0001;
    Registers.PC.s.PCw--;
}

void SkippingSTP()
{
    SteppedSTP();
    CPU.Flags |= CPUFlagIdleRepeat;
}

void JMP()
{
    Trace();
    uint16_t target = CrvReadBusWord(ICPU.ShiftedPB | Registers.PC.s.PCw, WrapBank);
    CrvSetProgramFetchBase(ICPU.ShiftedPB | target);
}

void RTI()
{
    Trace();
    Registers.S.B.l++;
    Registers.P.B.l = CrvReadBusByte(Registers.S.W);
    Registers.S.B.l++;
    uint8_t lo = CrvReadBusByte(Registers.S.W);
    Registers.S.B.l++;
    uint8_t hi = CrvReadBusByte(Registers.S.W);
    CrvUnpackStatus();
    CrvSetProgramFetchBase(ICPU.ShiftedPB | lo | (hi << 8));
}

std::array<CrvOpcodeHandler, 256> MakeTable()
{
    std::array<CrvOpcodeHandler, 256> t;
    t.fill(Trace);
    t[OpEndFrame] = EndFrame;
    t[OpRTI] = RTI;
    t[OpLateNMI] = LateNMI;
    t[OpJMP] = JMP;
    t[OpCLI] = CLI;
    t[OpSEI] = SEI;
    t[OpWAI] = SkippingWAI;
    t[OpSteppedWAI] = WAI;
    t[OpSTP] = SkippingSTP;
    t[OpSteppedSTP] = SteppedSTP;
    return t;
}

const std::array<CrvOpcodeHandler, 256> testTable = MakeTable();

std::array<uint8_t, 256> MakeLengths()
{
    std::array<uint8_t, 256> l;
    l.fill(1);
    l[OpJMP] = 3;
    return l;
}

const std::array<uint8_t, 256> testLengths = MakeLengths();

class FrameLoopTest : public corvid::test::RowFixture {
protected:
    void SetUp() override
    {
        CrvClearBlockMaps(Memory);
        CrvMapSystemArea(Memory);
        CrvMapRange(Memory, 0x00, 0x3F, 0x8000, 0xFFFF, CrvHostEntry(Memory.ROM, 0x8000), 1);
        CrvMapWorkRAM(Memory);
        CrvProtectROMFromWrites(Memory);
        std::memset(Memory.ROM, 0, 0x8000);
        SetROMWord(0xFFEA, kNMINative);
        SetROMWord(0xFFEE, kIRQNative);
        SetROMWord(0xFFFA, kNMIEmulation);
        SetROMWord(0xFFFE, kIRQEmulation);
        SetROMWord(0xFFFC, kProgram);

        CrvHardReset();
        neighbourCalls.clear();
        for (uint16_t handler : {kNMINative, kNMIEmulation, kIRQNative, kIRQEmulation})
            Memory.WorkRAM[handler] = OpEndFrame;
        ICPU.OpcodeTable = testTable.data();
        ICPU.OpLengthTable = testLengths.data();
        // A quiet stretch of line: no event for 1096 cycles.
        CPU.Cycles = 0;
        CPU.WhichEvent = HBlankStartEvent;
        CPU.NextEvent = Timings.HBlankStart;
        trace.clear();
        traceLimit = 1000;
    }

    void SetROMWord(uint16_t address, uint16_t value)
    {
        Memory.ROM[address - 0x8000] = static_cast<uint8_t>(value);
        Memory.ROM[address - 0x7FFF] = static_cast<uint8_t>(value >> 8);
    }

    void Program(uint16_t at, std::initializer_list<uint8_t> bytes)
    {
        for (uint8_t b : bytes)
            Memory.WorkRAM[at++] = b;
    }

    void SetI(bool on)
    {
        if (on)
            Registers.P.W |= FlagIRQ;
        else
            Registers.P.W &= static_cast<uint16_t>(~FlagIRQ);
    }
};

// WAI's skipped repeats against every repeat dispatched: the same
// instructions after the wake, at the same cycle, whatever wakes it and
// whichever line events come between.
TEST_F(FrameLoopTest, SkippedWAIRepeatsEndWhereDispatchedOnesDo)
{
    struct Case {
        const char *name;
        int32_t nmi_pos;
        int32_t irq_timer;
    } cases[] = {
        {"timer IRQ held by I", -1, 100},
        {"NMI", 30, kNoIRQTimer},
        {"NMI past two line events", 1500, kNoIRQTimer},
        {"timer IRQ on a later line", -1, 2500},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> after[2];
        int32_t cycles[2], line[2];
        for (int stepped = 0; stepped < 2; stepped++) {
            NextRow();
            CPU.Cycles = 0;
            CPU.WhichEvent = HBlankStartEvent;
            CPU.NextEvent = Timings.HBlankStart;
            CPU.V_Counter = 100;
            trace.clear();
            Program(kProgram, {stepped ? OpSteppedWAI : OpWAI, OpNOP, OpEndFrame});
            Memory.WorkRAM[kIRQEmulation] = OpEndFrame;
            SetI(true);
            CPU.NMIPending = c.nmi_pos >= 0;
            Timings.NMITriggerPos = c.nmi_pos >= 0 ? c.nmi_pos : kNoNMITrigger;
            CPU.IRQLine = 0;
            Timings.NextIRQTimer = c.irq_timer;
            CrvRunFrame();
            for (uint32_t pc : trace)
                if (pc != kProgram)
                    after[stepped].push_back(pc);
            cycles[stepped] = CPU.Cycles;
            line[stepped] = CPU.V_Counter;
        }
        EXPECT_FALSE(after[0].empty());
        EXPECT_EQ(after[0], after[1]);
        EXPECT_EQ(cycles[0], cycles[1]);
        EXPECT_EQ(line[0], line[1]);
    }
}

// Waits that pass a frame end: WAI woken by the V-blank NMI a line later,
// STP through two frames (it lets the NMI pass). Skipped and dispatched
// repeats end each frame on the same line at the same cycle, and WAI wakes
// into the same instructions.
TEST_F(FrameLoopTest, SkippedIdleRepeatsPassTheFrameEndAsDispatchedOnesDo)
{
    struct Case {
        const char *name;
        uint8_t skipping, stepped;
        int frames;  // WAI's second frame ends in the NMI handler
    } cases[] = {{"WAI", OpWAI, OpSteppedWAI, 2}, {"STP", OpSTP, OpSteppedSTP, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> after[2];
        std::vector<int32_t> ends[2];
        for (int stepped = 0; stepped < 2; stepped++) {
            NextRow();
            Memory.RegisterFile[0x4200] = 0x80;
            CPU.Cycles = 0;
            CPU.WhichEvent = HBlankStartEvent;
            CPU.NextEvent = Timings.HBlankStart;
            CPU.V_Counter = 223;
            trace.clear();
            traceLimit = SIZE_MAX;
            Program(kProgram, {stepped ? c.stepped : c.skipping, OpNOP, OpEndFrame});
            SetI(true);
            for (int frame = 0; frame < c.frames; frame++) {
                CrvRunFrame();
                ends[stepped].push_back(CPU.V_Counter);
                ends[stepped].push_back(CPU.Cycles);
            }
            for (uint32_t pc : trace)
                if (pc != kProgram)
                    after[stepped].push_back(pc);
        }
        EXPECT_EQ(after[0], after[1]);
        EXPECT_EQ(ends[0], ends[1]);
        if (c.skipping == OpWAI)
            EXPECT_EQ(after[0], (std::vector<uint32_t>{kNMIEmulation}));
        else
            EXPECT_TRUE(after[0].empty());
        EXPECT_EQ(ends[0].front(), 225);
    }
}

// The idle skip's count of whole repeats against the division it stands
// for: every span up to a few lines for the repeat lengths met (and a few
// more), spans up to past the deadlock limit, and lengths changing between
// calls.
TEST(WholeRepeatsTest, MatchesTheDivision)
{
    for (int32_t repeat = 1; repeat <= 40; repeat++)
        for (int32_t span = 0; span <= 6000; span++)
            ASSERT_EQ(CrvWholeRepeats(span, repeat), span / repeat) << span << " / " << repeat;
    for (int32_t repeat : {1, 7, 12, 14, 16, 255, 4096, 65536, INT_MAX})
        for (int32_t span : {0, 1, 1363, 1364, 999999, 1000000, 1001364, 4000000, INT_MAX - 1, INT_MAX}) {
            ASSERT_EQ(CrvWholeRepeats(span, repeat), span / repeat) << span << " / " << repeat;
            ASSERT_EQ(CrvWholeRepeats(span, 14), span / 14) << span;
        }
}

TEST_F(FrameLoopTest, InterruptIntakeAtBoundaries)
{
    struct Case {
        const char *name;
        std::vector<uint8_t> program;
        bool i_flag;
        int32_t nmi_pos;  // -1: no NMI latched
        uint8_t irq_line;
        int32_t irq_timer;    // NextIRQTimer
        uint8_t irq_handler;  // first opcode at the IRQ vector
        size_t limit;
        std::vector<uint32_t> expected;
    };
    // Each instruction costs 14 cycles (8 to fetch from work RAM, 6 to run).
    // clang-format off
    const Case cases[] = {
        {"NMI waits for its position", {OpNOP, OpNOP, OpNOP, OpEndFrame}, true, 20, 0, kNoIRQTimer, OpEndFrame, 100,
         {0x200, 0x201, kNMIEmulation}},
        {"NMI beats IRQ", {OpNOP, OpEndFrame}, false, 0, 1, kNoIRQTimer, OpEndFrame, 100, {kNMIEmulation}},
        {"IRQ with I clear", {OpNOP, OpEndFrame}, false, -1, 1, kNoIRQTimer, OpEndFrame, 100, {kIRQEmulation}},
        {"I set holds the IRQ", {OpNOP, OpNOP, OpEndFrame}, true, -1, 1, kNoIRQTimer, OpEndFrame, 100,
         {0x200, 0x201, 0x202}},
        {"CLI lets one more instruction run", {OpCLI, OpNOP, OpNOP, OpEndFrame}, true, -1, 1, kNoIRQTimer,
         OpEndFrame, 100, {0x200, 0x201, kIRQEmulation}},
        {"SEI still takes a pending IRQ", {OpSEI, OpNOP, OpEndFrame}, false, -1, 0, 10, OpEndFrame, 100,
         {0x200, kIRQEmulation}},
        {"timer IRQ at the first boundary past it", {OpNOP, OpNOP, OpNOP, OpEndFrame}, false, -1, 0, 15,
         OpEndFrame, 100, {0x200, 0x201, kIRQEmulation}},
        {"WAI with I set wakes without an interrupt", {OpSteppedWAI, OpNOP, OpEndFrame}, true, -1, 0, 100, OpEndFrame,
         100, {0x200, 0x200, 0x200, 0x200, 0x200, 0x200, 0x200, 0x200, 0x201, 0x202}},
        {"NMI wakes WAI", {OpSteppedWAI, OpNOP, OpEndFrame}, true, 30, 0, kNoIRQTimer, OpEndFrame, 100,
         {0x200, 0x200, 0x200, kNMIEmulation}},
        // The repeats that nothing can end are charged at once: the first
        // and the last are run.
        {"WAI repeats skipped", {OpWAI, OpNOP, OpEndFrame}, true, -1, 0, 100, OpEndFrame, 100,
         {0x200, 0x200, 0x201, 0x202}},
        {"late NMI enable is taken 6 cycles on", {OpLateNMI, OpNOP, OpNOP, OpEndFrame}, true, -1, 0, kNoIRQTimer,
         OpEndFrame, 100, {0x200, 0x201, kNMIEmulation}},
        {"a held IRQ line is taken again after RTI", {OpNOP, OpEndFrame}, false, -1, 1, kNoIRQTimer, OpRTI, 4,
         {kIRQEmulation, kIRQEmulation, kIRQEmulation, kIRQEmulation}},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NextRow();
        for (size_t i = 0; i < c.program.size(); i++)
            Memory.WorkRAM[kProgram + i] = c.program[i];
        Memory.WorkRAM[kIRQEmulation] = c.irq_handler;
        SetI(c.i_flag);
        if (c.nmi_pos >= 0) {
            CPU.NMIPending = 1;
            Timings.NMITriggerPos = c.nmi_pos;
        }
        CPU.IRQLine = c.irq_line;
        Timings.NextIRQTimer = c.irq_timer;
        traceLimit = c.limit;
        CrvRunFrame();
        EXPECT_EQ(trace, c.expected);
        EXPECT_EQ(CPU.WaitingForInterrupt, 0);
        EXPECT_EQ(Timings.IRQFlagChanging, 0);
    }
}

TEST_F(FrameLoopTest, NMIBookkeeping)
{
    Program(kProgram, {OpNOP, OpNOP, OpEndFrame});
    CPU.NMIPending = 1;
    Timings.NMITriggerPos = 20;
    CrvRunFrame();
    EXPECT_EQ(CPU.NMIPending, 0);
    EXPECT_EQ(Timings.NMITriggerPos, kNoNMITrigger);
    // Emulation mode: PC of the next instruction and P on the page-1 stack.
    EXPECT_EQ(Registers.S.W, 0x01FC);
    EXPECT_EQ(Memory.WorkRAM[0x01FF], 0x02);
    EXPECT_EQ(Memory.WorkRAM[0x01FE], 0x02);
    EXPECT_EQ(Memory.WorkRAM[0x01FD], 0x34);
    EXPECT_EQ(Registers.P.W, 0x0134);
}

TEST_F(FrameLoopTest, WAIWakeUpCostsTwoCyclesAndTwo)
{
    Program(kProgram, {OpWAI, OpNOP, OpEndFrame});
    SetI(true);
    Timings.NextIRQTimer = 100;
    CrvRunFrame();
    // Eight WAIs to 112, the wake-up (12 + 2), then NOP and the end.
    EXPECT_EQ(CPU.Cycles, 112 + 14 + 14 + 14);
    EXPECT_EQ(CPU.IRQLine, 1);
    // The timer that fired is re-armed from the (disabled) H/V timer.
    EXPECT_EQ(Timings.NextIRQTimer, kNoIRQTimer);
}

TEST_F(FrameLoopTest, BlockCrossingChoosesTheSlowTable)
{
    // Bank $40: two blocks with unrelated host bases.
    uint8_t *first = Memory.ROM + 0x10000, *second = Memory.ROM + 0x30000;
    CrvMapRange(Memory, 0x40, 0x40, 0x0000, 0x0FFF, CrvHostEntry(first, 0x0000), 0);
    CrvMapRange(Memory, 0x40, 0x40, 0x1000, 0x1FFF, CrvHostEntry(second, 0x1000), 0);
    std::memset(first, OpNOP, 0x1000);
    std::memset(second, OpNOP, 0x1000);
    second[2] = OpEndFrame;
    std::memset(Memory.WorkRAM, OpNOP, sizeof Memory.WorkRAM);

    struct Case {
        const char *name;
        uint32_t start;
        std::vector<uint32_t> expected;  // the last byte of the first block ran slow where missing
    };
    // clang-format off
    const Case cases[] = {
        {"different host bases", 0x400FFE, {0x400FFE, 0x401000, 0x401001, 0x401002}},
        {"shared host base", 0x7E0FFE, {0x7E0FFE, 0x7E0FFF, 0x7E1000, 0x7E1001}},
        {"end of bank, shared base", 0x7EFFFE, {0x7EFFFE, 0x7E0000, 0x7E0001, 0x7E0002}},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        trace.clear();
        traceLimit = c.expected.size();
        CPU.Flags &= ~CPUFlagFrameEnd;
        CrvSetProgramFetchBase(c.start);
        CrvRunFrame();
        EXPECT_EQ(trace, c.expected);
        EXPECT_EQ(Registers.PC.s.PB, c.start >> 16);
    }
}

TEST_F(FrameLoopTest, DeadlockStop)
{
    struct Case {
        int32_t cycles;
        bool stops;
    };
    // The stop comes when the fetch takes the count to 1,000,001 or more.
    const Case cases[] = {{kDeadlockCycles - 8, false}, {kDeadlockCycles - 7, true}, {kDeadlockCycles + 500, true}};
    for (const Case &c : cases) {
        NextRow();
        host->clearMessages();
        CoreSettings.EmulationStopped = 0;
        Program(kProgram, {OpEndFrame, OpEndFrame});
        CPU.NextEvent = INT_MAX;
        CPU.Cycles = c.cycles;
        // Unpacked flags that differ from P: a normal return packs them.
        ICPU.Carry = 1;
        const uint16_t p_before = Registers.P.W;
        CrvRunFrame();
        if (!c.stops) {
            EXPECT_TRUE(host->messages().empty());
            EXPECT_EQ(Registers.P.W, p_before | FlagCarry);
            continue;
        }
        EXPECT_TRUE(host->hasMessage(5, 0, "CPU is deadlocked"));
        EXPECT_TRUE(CPU.Flags & CPUFlagHalted);
        EXPECT_EQ(CoreSettings.EmulationStopped, 1);
        EXPECT_EQ(Registers.P.W, p_before);
        EXPECT_EQ(Registers.PC.s.PCw, kProgram);
        EXPECT_TRUE(trace.empty());
        // Every further call stops again at its first fetch.
        CrvRunFrame();
        EXPECT_EQ(host->messages().size(), 2u);
        EXPECT_TRUE(trace.empty());
        EXPECT_TRUE(CallsNamed("MovieAdvanceFrame").empty());
    }
}

TEST_F(FrameLoopTest, MovieStepAndSA1StepAndStatusPacking)
{
    CoreSettings.SA1 = 1;
    Program(kProgram, {OpNOP, OpEndFrame, OpNOP, OpEndFrame});
    ICPU.Negative = 0x80;
    CrvRunFrame();
    // Reset left no completed frame: no movie step on the first call.
    EXPECT_TRUE(CallsNamed("MovieAdvanceFrame").empty());
    EXPECT_EQ(CallsNamed("RunSA1").size(), 2u);
    EXPECT_EQ(Registers.P.W & FlagNegative, FlagNegative);
    EXPECT_TRUE(CPU.Flags & CPUFlagFrameEnd);

    CrvRunFrame();
    auto movie = CallsNamed("MovieAdvanceFrame");
    ASSERT_EQ(movie.size(), 1u);
    EXPECT_EQ(movie[0].arg, 1);
    EXPECT_EQ(neighbourCalls[2].name, "MovieAdvanceFrame");  // on entry, before any instruction
    EXPECT_EQ(CallsNamed("RunSA1").size(), 4u);
    EXPECT_EQ(trace, (std::vector<uint32_t>{0x200, 0x201, 0x202, 0x203}));
}

TEST_F(FrameLoopTest, FrameEndsAsLine225Begins)
{
    // An endless loop; the scheduler decides when the call returns.
    Program(kProgram, {OpNOP, OpNOP, OpJMP, 0x00, 0x02});
    Memory.RegisterFile[0x4200] = 0x80;
    CPU.Cycles = 0;
    CPU.V_Counter = 0;
    CPU.WhichEvent = RenderEvent;
    CPU.NextEvent = Timings.RenderPos;
    traceLimit = SIZE_MAX;
    CrvRunFrame();
    EXPECT_EQ(CPU.V_Counter, 225);
    EXPECT_TRUE(CPU.Flags & CPUFlagFrameEnd);
    EXPECT_LT(CPU.Cycles, 40);
    // The V-blank NMI is taken at the first boundary at or past position 12:
    // either already at the return, or early in the next call.
    if (CPU.NMIPending) {
        EXPECT_EQ(Timings.NMITriggerPos, 12);
        EXPECT_LT(CPU.Cycles, 12);
    } else {
        EXPECT_EQ(Registers.PC.s.PCw, kNMIEmulation);
    }
    trace.clear();
    CrvRunFrame();  // the handler ends this call at once
    ASSERT_FALSE(trace.empty());
    EXPECT_LE(trace.size(), 2u);  // one loop instruction (14 cycles) at most before it
    EXPECT_EQ(trace.back(), kNMIEmulation);
    EXPECT_EQ(CPU.V_Counter, 225);
}

class InterruptEntryTest : public FrameLoopTest {};

TEST_F(InterruptEntryTest, NativePushWrapsAtTheBankEdge)
{
    // Let the stack reach $00:FFFE-$00:FFFF.
    Memory.WriteBlockMap[0x00F] = Memory.ReadBlockMap[0x00F];
    Registers.P.W = 0x0000;  // native, I clear, D clear
    Registers.P.B.l = FlagDecimal | FlagMemory;
    CrvUnpackStatus();
    ICPU.Carry = 1;
    Registers.PC.s.PB = 0x12;
    Registers.PC.s.PCw = 0x3456;
    Registers.S.W = 0x0001;
    CPU.MemSpeed = 8;
    CPU.Cycles = 0;
    CrvTakeIRQ();
    EXPECT_EQ(Memory.WorkRAM[0x0001], 0x12);  // PB
    EXPECT_EQ(Memory.WorkRAM[0x0000], 0x34);  // PC high
    EXPECT_EQ(Memory.ROM[0x7FFF], 0x56);      // PC low at $00:FFFF
    EXPECT_EQ(Memory.ROM[0x7FFE], 0x29);      // P with the packed carry
    EXPECT_EQ(Registers.S.W, 0xFFFD);
    EXPECT_EQ(Registers.PC.s.PCw, kIRQNative);
    EXPECT_EQ(Registers.PC.s.PB, 0);
    EXPECT_EQ(Registers.P.W, 0x0025);  // I set, D clear, E unchanged
    EXPECT_EQ(OpenBus, kIRQNative >> 8);
    // 6 + 8 internal, four stack bytes and the vector word at 8 each.
    EXPECT_EQ(CPU.Cycles, 14 + 4 * 8 + 16);
}

TEST_F(InterruptEntryTest, EmulationPushStaysInPageOne)
{
    Registers.S.W = 0x0100;
    Registers.PC.s.PCw = 0xBEEF;
    Registers.PC.s.PB = 0;
    Registers.P.B.l = 0x3C;  // I and D set
    CrvUnpackStatus();
    CrvTakeNMI();
    EXPECT_EQ(Memory.WorkRAM[0x0100], 0xBE);
    EXPECT_EQ(Memory.WorkRAM[0x01FF], 0xEF);
    EXPECT_EQ(Memory.WorkRAM[0x01FE], 0x3C);  // X bit set, PB not pushed
    EXPECT_EQ(Registers.S.W, 0x01FD);
    EXPECT_EQ(Registers.PC.s.PCw, kNMIEmulation);
    EXPECT_EQ(Registers.P.W, 0x0134);
}

TEST_F(InterruptEntryTest, SA1VectorOverride)
{
    struct Case {
        const char *name;
        bool nmi;
        uint8_t sa1;
        uint8_t reg2209;
        uint16_t vector;
        int32_t vector_cost;
    };
    // clang-format off
    const Case cases[] = {
        {"NMI override", true, 1, 0x10, 0x1234, 12},
        {"NMI, only the IRQ bit", true, 1, 0x40, kNMIEmulation, 16},
        {"NMI, no SA-1", true, 0, 0x10, kNMIEmulation, 16},
        {"IRQ override", false, 1, 0x40, 0x5678, 12},
        {"IRQ, only the NMI bit", false, 1, 0x10, kIRQEmulation, 16},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NextRow();
        CoreSettings.SA1 = c.sa1;
        Memory.RegisterFile[0x2209] = c.reg2209;
        Memory.RegisterFile[0x220C] = 0x34;
        Memory.RegisterFile[0x220D] = 0x12;
        Memory.RegisterFile[0x220E] = 0x78;
        Memory.RegisterFile[0x220F] = 0x56;
        Registers.PC.s.PB = 0x00;
        CPU.Cycles = 0;
        if (c.nmi)
            CrvTakeNMI();
        else
            CrvTakeIRQ();
        EXPECT_EQ(Registers.PC.s.PCw, c.vector);
        EXPECT_EQ(Registers.PC.s.PB, 0);
        EXPECT_EQ(OpenBus, c.vector >> 8);
        // 6 + 8 internal and three page-1 stack bytes at 8.
        EXPECT_EQ(CPU.Cycles, 14 + 3 * 8 + c.vector_cost);
    }
}

}  // namespace
