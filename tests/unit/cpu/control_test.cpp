// Branches, jumps, calls and returns, BRK, COP, RTI, block moves, XCE and
// the processor-control instructions.
#include "cpu_fixture.h"

namespace {

using corvid::test::CPUFixture;

class ControlTest : public CPUFixture {};

TEST_F(ControlTest, BranchPageAndBlockCrossing)
{
    struct Case {
        const char *what;
        bool e;
        uint32_t at;
        uint8_t offset;
        uint16_t target;
        int32_t cycles;
    } cases[] = {
        {"native, page crossed", false, 0x7E10FC, 0x10, 0x110E, 8 + 8 + 6},
        {"emulation, page crossed", true, 0x7E10FC, 0x10, 0x110E, 8 + 8 + 6 + 6},
        {"native, same page", false, 0x7E10E0, 0x10, 0x10F2, 8 + 8 + 6},
        {"emulation, same page", true, 0x7E10E0, 0x10, 0x10F2, 8 + 8 + 6},
        {"backwards across a block", true, 0x7E1002, 0xFA, 0x0FFE, 8 + 8 + 6 + 6},
    };
    for (const Case &c : cases) {
        NextRow();
        SetP(0x30, c.e);
        ICPU.Zero = 0;  // BEQ taken
        Program(c.at, {0xF0, c.offset});
        EXPECT_EQ(Step(), c.cycles) << c.what;
        EXPECT_EQ(Registers.PC.s.PCw, c.target) << c.what;
        EXPECT_EQ(Registers.PC.s.PB, 0x7E) << c.what;
        EXPECT_EQ(CPU.FetchBase, CrvGetBlockHostPointer(0x7E0000 | c.target)) << c.what;
        EXPECT_EQ(OpenBus, c.offset) << c.what;
    }
    // A branch never leaves its bank; the new block gets its fetch base.
    NextRow();
    SetP(0x30, false);
    Program(0x00FFF0, {0x80, 0x20});
    Step();
    EXPECT_EQ(Registers.PC.PBPC, 0x000012u);
    EXPECT_EQ(CPU.FetchBase, CrvGetBlockHostPointer(0x000012));
    EXPECT_EQ(CPU.MemSpeed, 8);
    // Not taken: operand only.
    NextRow();
    ICPU.Zero = 1;
    Program(0x7E8000, {0xF0, 0x10});
    EXPECT_EQ(Step(), 16);
    EXPECT_EQ(Registers.PC.s.PCw, 0x8002);
}

TEST_F(ControlTest, CallsInEmulationMode)
{
    // JSR at S = $0100 writes $00:0100 and $00:01FF.
    Registers.S.W = 0x0100;
    Program(0x7E8000, {0x20, 0x00, 0x90});
    Step();
    EXPECT_EQ(Registers.S.W, 0x01FE);
    EXPECT_EQ(Peek(0x000100), 0x80);
    EXPECT_EQ(Peek(0x0001FF), 0x02);
    EXPECT_EQ(Registers.PC.PBPC, 0x7E9000u);
    // RTS comes back the same way.
    Poke(0x7E9000, {0x60});
    Step();
    EXPECT_EQ(Registers.S.W, 0x0100);
    EXPECT_EQ(Registers.PC.PBPC, 0x7E8003u);
    // JSL at S = $0100 writes $00:0100, $00:00FF, $00:00FE.
    NextRow();
    Registers.S.W = 0x0100;
    Program(0x7E8000, {0x22, 0x00, 0x90, 0x7F});
    Step();
    EXPECT_EQ(Registers.S.W, 0x01FD);
    EXPECT_EQ(Peek(0x000100), 0x7E);
    EXPECT_EQ(Peek(0x0000FF), 0x80);
    EXPECT_EQ(Peek(0x0000FE), 0x03);
    EXPECT_EQ(Registers.PC.PBPC, 0x7F9000u);
    EXPECT_EQ(ICPU.ShiftedPB, 0x7F0000u);
}

TEST_F(ControlTest, NativeCallWrapsStackInBankZero)
{
    SetP(0x30, false);
    Registers.S.W = 0x0000;
    OpenBus = 0x5A;
    Program(0x7E8000, {0x20, 0x00, 0x90});
    Step();
    EXPECT_EQ(Peek(0x000000), 0x80);
    EXPECT_EQ(Peek(0x00FFFF), 0x02);
    EXPECT_EQ(Registers.S.W, 0xFFFE);
    EXPECT_EQ(OpenBus, 0x5A);
    Poke(0x7E9000, {0x60});
    Step();
    EXPECT_EQ(Registers.S.W, 0x0000);
    EXPECT_EQ(Registers.PC.PBPC, 0x7E8003u);
    // RTL pulls three bytes with the full S.
    Registers.S.W = 0x01F0;
    Poke(0x0001F1, {0x33, 0x22, 0x7F});
    Poke(0x7E8003, {0x6B});
    Step();
    EXPECT_EQ(Registers.PC.PBPC, 0x7F2234u);
    EXPECT_EQ(Registers.S.W, 0x01F3);
}

TEST_F(ControlTest, SoftwareInterrupts)
{
    // BRK in emulation mode: three bytes, P with bit 0x10, D cleared, I set,
    // vector $FFFE.
    Poke(0x00FFFE, {0x00, 0x90});
    SetP(0x38, true);
    Registers.S.W = 0x01FF;
    Program(0x7E8000, {0x00, 0xEE});
    Step();
    EXPECT_EQ(Registers.S.W, 0x01FC);
    EXPECT_EQ(Peek(0x0001FF), 0x80);
    EXPECT_EQ(Peek(0x0001FE), 0x02);
    EXPECT_EQ(Peek(0x0001FD), 0x38);
    EXPECT_EQ(Registers.PC.PBPC, 0x009000u);
    EXPECT_EQ(Registers.P.W & (FlagIRQ | FlagDecimal), FlagIRQ);
    EXPECT_EQ(OpenBus, 0x90);
    // RTI in emulation mode pulls P and PC only, forcing M and X.
    Poke(0x009000, {0x40});
    Registers.P.W &= ~(FlagMemory | FlagIndex);
    Poke(0x0001FD, {0x01});
    Step();
    EXPECT_EQ(Registers.PC.PBPC, 0x008002u);
    EXPECT_EQ(Registers.P.B.l, 0x31);
    EXPECT_EQ(ICPU.Carry, 1);
    EXPECT_EQ(Registers.S.W, 0x01FF);
    EXPECT_EQ(ICPU.OpcodeTable, OpcodesE1);
    // COP natively: four bytes, vector $FFE4; RTI brings back PB.
    NextRow();
    Poke(0x00FFE4, {0x00, 0xA0});
    SetP(0x00, false);
    Registers.S.W = 0x1FFF;
    Program(0x7E8000, {0x02, 0x00});
    Step();
    EXPECT_EQ(Registers.S.W, 0x1FFB);
    EXPECT_EQ(Peek(0x001FFF), 0x7E);
    EXPECT_EQ(PeekWord(0x001FFD), 0x8002);
    EXPECT_EQ(Peek(0x001FFC), 0x00);
    EXPECT_EQ(Registers.PC.PBPC, 0x00A000u);
    Poke(0x00A000, {0x40});
    Step();
    EXPECT_EQ(Registers.PC.PBPC, 0x7E8002u);
    EXPECT_EQ(ICPU.ShiftedPB, 0x7E0000u);
    EXPECT_EQ(OpenBus, 0x7E);
    EXPECT_EQ(Registers.S.W, 0x1FFF);
    EXPECT_EQ(ICPU.OpcodeTable, OpcodesM0X0);
}

TEST_F(ControlTest, BlockMove)
{
    // MVN with A = 0 moves one byte and leaves A = $FFFF.
    SetP(0x00, false);
    Registers.A.W = 0;
    Registers.X.W = 0x1000;
    Registers.Y.W = 0x2000;
    Poke(0x7F1000, {0xA5});
    Program(0x7E8000, {0x54, 0x7E, 0x7F});
    EXPECT_EQ(Step(), 8 + 16 + 16 + 12);
    EXPECT_EQ(Peek(0x7E2000), 0xA5);
    EXPECT_EQ(Registers.A.W, 0xFFFF);
    EXPECT_EQ(Registers.X.W, 0x1001);
    EXPECT_EQ(Registers.Y.W, 0x2001);
    EXPECT_EQ(Registers.PC.s.PCw, 0x8003);
    EXPECT_EQ(Registers.DB, 0x7E);
    EXPECT_EQ(ICPU.ShiftedDB, 0x7E0000u);
    // MVP with A = 2 repeats until three bytes are moved, downwards.
    NextRow();
    SetP(0x00, false);
    Registers.A.W = 2;
    Registers.X.W = 0x1002;
    Registers.Y.W = 0x2002;
    Poke(0x7F1000, {1, 2, 3});
    Program(0x7E8000, {0x44, 0x7E, 0x7F});
    int steps = 0;
    do {
        Step();
        steps++;
    } while (Registers.PC.s.PCw == 0x8000 && steps < 10);
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(Peek(0x7E2000), 1);
    EXPECT_EQ(Peek(0x7E2002), 3);
    EXPECT_EQ(Registers.X.W, 0x0FFF);
    // With an 8-bit index only the low bytes step.
    NextRow();
    SetP(0x30, false);
    Registers.A.W = 0;
    Registers.X.W = 0x00FF;
    Registers.Y.W = 0x0010;
    Program(0x7E8000, {0x54, 0x7E, 0x7F});
    Step();
    EXPECT_EQ(Registers.X.W, 0x0000);
    EXPECT_EQ(Registers.Y.W, 0x0011);
}

TEST_F(ControlTest, IndirectJumpsWrapIntoBankOne)
{
    MapScratchBlock(0x010000);
    Poke(0x00FFFF, {0x34});
    Poke(0x000000, {0x99});
    Poke(0x010000, {0x12});
    Program(0x7E8000, {0x6C, 0xFF, 0xFF});
    Step();
    EXPECT_EQ(Registers.PC.PBPC, 0x7E1234u);
    // JML [$FFFE] takes its bank byte from $01:0000.
    Poke(0x00FFFE, {0x00, 0x90});
    Poke(0x010000, {0x7F});
    Program(0x7E8000, {0xDC, 0xFE, 0xFF});
    Step();
    EXPECT_EQ(Registers.PC.PBPC, 0x7F9000u);
    EXPECT_EQ(OpenBus, 0x7F);
    // JMP (abs,X) reads its pointer in the program bank.
    Registers.X.W = 0x0002;
    Poke(0x7F9000, {0x7C, 0x00, 0x30});
    Poke(0x7F3002, {0x78, 0x56});
    Step();
    EXPECT_EQ(Registers.PC.PBPC, 0x7F5678u);
}

TEST_F(ControlTest, ModeAndFlagInstructions)
{
    // XCE with Carry = 1 enters emulation mode.
    SetP(0x01, false);
    Registers.S.W = 0x1234;
    Registers.X.W = 0x5678;
    Registers.Y.W = 0x9ABC;
    Program(0x7E8000, {0xFB, 0x18, 0xFB});
    Step();
    EXPECT_EQ(Registers.P.W & FlagEmulation, FlagEmulation);
    EXPECT_EQ(Registers.P.B.l & 0x30, 0x30);
    EXPECT_EQ(ICPU.Carry, 0);
    EXPECT_EQ(Registers.S.W, 0x0134);
    EXPECT_EQ(Registers.X.W, 0x0078);
    EXPECT_EQ(Registers.Y.W, 0x00BC);
    EXPECT_EQ(ICPU.OpcodeTable, OpcodesE1);
    // CLC; XCE leaves emulation mode with M and X still 1.
    Step();
    Step();
    EXPECT_EQ(Registers.P.W & FlagEmulation, 0);
    EXPECT_EQ(ICPU.Carry, 1);
    EXPECT_EQ(ICPU.OpcodeTable, OpcodesM1X1);
    // CLI and SEI only record the change for the next boundary.
    NextRow();
    Program(0x7E8000, {0x58, 0x78});
    Step();
    EXPECT_EQ(Registers.P.W & FlagIRQ, FlagIRQ);
    EXPECT_EQ(Timings.IRQFlagChanging, 0x02);
    Step();
    EXPECT_EQ(Timings.IRQFlagChanging, 0x03);
    // REP #$04 clears I at once and keeps a waiting IRQ back one boundary,
    // only when I was set.
    NextRow();
    Program(0x7E8000, {0xC2, 0x04, 0xC2, 0x04});
    Step();
    EXPECT_EQ(Registers.P.W & FlagIRQ, 0);
    EXPECT_EQ(Timings.IRQFlagChanging, kIRQHeldOneBoundary);
    Timings.IRQFlagChanging = 0;
    Step();
    EXPECT_EQ(Timings.IRQFlagChanging, 0);
    // WAI and STP stay on their opcode.
    NextRow();
    Program(0x7E8000, {0xCB});
    EXPECT_EQ(Step(), 8 + 6);
    EXPECT_EQ(CPU.WaitingForInterrupt, 1);
    EXPECT_EQ(Registers.PC.s.PCw, 0x8000);
    Program(0x7E8000, {0xDB});
    EXPECT_EQ(Step(), 8 + 6);
    EXPECT_EQ(Registers.PC.s.PCw, 0x8000);
    EXPECT_EQ(CPU.Flags & 0x1001, 0x1001u);
}

TEST_F(ControlTest, InstructionAcrossBlocksRunsSlow)
{
    // LDA abs with its operand split over $7E:8FFF/$7E:9000 runs through the
    // slow table and reads the right bytes; both blocks share host memory,
    // so the fast table would do as well, but PC past $xx:FFFF must not.
    SetDB(0x7E);
    Poke(0x7E1234, {0x77});
    Program(0x7E8FFE, {0xAD, 0x34, 0x12});
    Step();
    EXPECT_EQ(Registers.A.B.l, 0x77);
    EXPECT_EQ(Registers.PC.s.PCw, 0x9001);
    // At the end of the bank the operand wraps to $7F:0000's bank start.
    Poke(0x7E5634, {0x55});
    Poke(0x7F0000, {0x99});
    Poke(0x7E0000, {0x56});
    Program(0x7EFFFE, {0xAD, 0x34});
    Step();
    EXPECT_EQ(Registers.A.B.l, 0x55);
    EXPECT_EQ(Registers.PC.PBPC, 0x7E0001u);
}

}  // namespace
