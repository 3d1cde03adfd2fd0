// SPC700 I/O registers, timers, CONTROL and the boot-ROM overlay, reached
// through real instructions wherever the access kind matters.
#include "apu/apu.h"
#include "apu/spc700_internal.h"
#include "spc700_fixture.h"

namespace {

using corvid::test::SMPTest;

TEST_F(SMPTest, TimerOutputReadsClearAccordingToTheAccessKind)
{
    struct {
        const char *name;
        std::vector<uint8_t> program;
        uint8_t p;
        uint8_t x;
        bool cleared;
    } cases[] = {
        {"MOV A,$FD reads", {0xE4, 0xFD}, 0, 0, true},
        {"MOV $FD,A dummy read", {0xC4, 0xFD}, 0, 0, true},
        {"MOV dp,#imm dummy read", {0x8F, 0x00, 0xFD}, 0, 0, true},
        {"MOV (X)+,A writes only", {0xAF}, 0, 0xFD, false},
        {"MOV dp,dp to $FD writes only", {0xFA, 0x20, 0xFD}, 0, 0, false},
        {"CBNE $FD reads", {0x2E, 0xFD, 0x00}, 0, 0, true},
        {"MOV $FD,A with P=1 is RAM", {0xC4, 0xFD}, 1, 0, false},
        {"MOV A,(X) at $FD", {0xE6}, 0, 0xFD, true},
        {"OR A,!$00FD reads I/O by absolute address", {0x05, 0xFD, 0x00}, 0, 0, true},
    };
    for (auto &tc : cases) {
        SCOPED_TRACE(tc.name);
        NextRow();
        Poke(kOrigin, tc.program);
        SMP.P = tc.p;
        SMP.X = tc.x;
        SMP.A = 0x33;
        SMP.timers[0].output = 5;  // disabled: nothing but a read changes it
        RunInstruction();
        EXPECT_EQ(SMP.timers[0].output, tc.cleared ? 0 : 5);
    }
}

TEST_F(SMPTest, ReadingATimerOutputReturnsItsFourBits)
{
    Program({0xE4, 0xFD, 0xF8, 0xFE, 0xEB, 0xFF});  // MOV A,$FD; MOV X,$FE; MOV Y,$FF
    SMP.timers[0].output = 0x07;
    SMP.timers[1].output = 0x1F;  // a loaded state may hold more than 4 bits
    SMP.timers[2].output = 0x0F;
    for (int k = 0; k < 3; k++)
        RunInstruction();
    EXPECT_EQ(SMP.A, 0x07);
    EXPECT_EQ(SMP.X, 0x0F);
    EXPECT_EQ(SMP.Y, 0x0F);
    EXPECT_EQ(SMP.timers[1].output, 0);
}

// TSET1 !$00FD reads twice: the output that steps between the two reads is
// cleared again by the dummy read.
TEST_F(SMPTest, TsetReadsTheRegisterTwice)
{
    Program({0x0E, 0xFD, 0x00});
    SMP.A = 0x40;
    SMP.timers[0] = {1, 1, 123, 0, 2};  // the tick of clock 5 steps the output
    RunInstruction();
    EXPECT_EQ(SMP.timers[0].output, 0);
    EXPECT_EQ(SMP.ram[0xFD], 0x42);
}

TEST_F(SMPTest, DspRegisterAccessesPayTheDebt)
{
    // TSET1 !$00F3 with $F2 = $8C: both reads pay, the write does nothing.
    Program({0x0E, 0xF3, 0x00});
    SMP.dspAddress = 0x8C;
    SDSP.visibleRegs[0x0C] = 0x5A;
    SDSP.regs[0x0C] = 0x11;
    SMP.A = 0xFF;
    RunInstruction();
    EXPECT_EQ(APUClock.dspClockDebt, 1);  // only the write cycle is owed
    EXPECT_EQ(SDSP.regs[0x0C], 0x11);
    EXPECT_EQ(SDSP.visibleRegs[0x0C], 0x5A);
    EXPECT_EQ(SMP.ram[0xF3], 0xFF);

    // MOV $F3,A: the dummy read pays, then the write pays again and stores.
    NextRow();
    Program({0xC4, 0xF3});
    SMP.dspAddress = 0x2C;
    SMP.A = 0x7F;
    RunInstruction();
    EXPECT_EQ(APUClock.dspClockDebt, 0);
    EXPECT_EQ(SDSP.regs[0x2C], 0x7F);
    EXPECT_EQ(SDSP.visibleRegs[0x2C], 0x7F);
    EXPECT_EQ(SMP.ram[0xF3], 0x7F);

    // A $F3 read with $F2 = $FC returns register $7C.
    NextRow();
    SMP.dspAddress = 0xFC;
    SDSP.visibleRegs[0x7C] = 0x99;
    EXPECT_EQ(CrvReadSMPRegister(SMP, 0xF3), 0x99);
}

TEST_F(SMPTest, RegisterReadsAndWrites)
{
    for (uint16_t a = 0xF0; a <= 0xFF; a++)
        CrvWriteSMPRegister(SMP, a, 0x05);  // CONTROL $05: timers 0 and 2
    EXPECT_EQ(SMP.dspAddress, 0x05u);
    EXPECT_EQ(SMP.regF8, 0x05u);
    EXPECT_EQ(SMP.regF9, 0x05u);
    for (int t = 0; t < 3; t++)
        EXPECT_EQ(SMP.timers[t].target, 0x05);
    EXPECT_EQ(SMP.timers[0].enabled, 1);
    EXPECT_EQ(SMP.timers[1].enabled, 0);
    EXPECT_EQ(SMP.bootROMEnabled, 0);
    for (uint16_t a : {0xF0, 0xF1, 0xFA, 0xFB, 0xFC})
        EXPECT_EQ(CrvReadSMPRegister(SMP, a), 0) << a;
    EXPECT_EQ(CrvReadSMPRegister(SMP, 0xF2), 0x05);
    EXPECT_EQ(CrvReadSMPRegister(SMP, 0xF8), 0x05);
    EXPECT_EQ(CrvReadSMPRegister(SMP, 0x01F2), 0);  // only page 0 holds I/O

    // Ports: $F4 reads what the CPU wrote to $2140; a write of $F5 is what
    // the CPU reads at $2141.
    CrvWriteAPUPort(0, 0xA1);
    Program({0xE4, 0xF4, 0x8F, 0xB2, 0xF5});  // MOV A,$F4; MOV $F5,#$B2
    RunInstruction();
    RunInstruction();
    EXPECT_EQ(SMP.A, 0xA1);
    EXPECT_EQ(CrvReadAPUPort(1), 0xB2);
    EXPECT_EQ(CrvReadAPUPort(0), 0x00);  // the SPC700 side of port 0 is its own

    // Page 1 is plain RAM: MOV A,$FD with P = 1 reads RAM $01FD.
    NextRow();
    Program({0xE4, 0xFD});
    SMP.P = 1;
    SMP.ram[0x01FD] = 0x6C;
    RunInstruction();
    EXPECT_EQ(SMP.A, 0x6C);
}

TEST_F(SMPTest, ControlRestartsTimersAndClearsInputPorts)
{
    SMP.timers[0] = {0, 9, 50, 7, 3};
    CrvWriteSMPRegister(SMP, 0xF1, 0x01);
    EXPECT_EQ(SMP.timers[0].enabled, 1);
    EXPECT_EQ(SMP.timers[0].counter, 0);
    EXPECT_EQ(SMP.timers[0].output, 0);
    EXPECT_EQ(SMP.timers[0].stage, 50);

    // Already on: left alone.
    SMP.timers[0].counter = 4;
    SMP.timers[0].output = 2;
    CrvWriteSMPRegister(SMP, 0xF1, 0x01);
    EXPECT_EQ(SMP.timers[0].counter, 4);
    EXPECT_EQ(SMP.timers[0].output, 2);

    // Bit 4 clears input ports 0 and 1, bit 5 ports 2 and 3; never the output ports.
    for (int k = 0; k < 4; k++) {
        APUClock.inputPorts[k] = static_cast<uint8_t>(0x10 + k);
        SMP.ram[0xF4 + k] = static_cast<uint8_t>(0x20 + k);
    }
    CrvWriteSMPRegister(SMP, 0xF1, 0x10);
    EXPECT_EQ(APUClock.inputPorts[0], 0);
    EXPECT_EQ(APUClock.inputPorts[1], 0);
    EXPECT_EQ(APUClock.inputPorts[2], 0x12);
    CrvWriteSMPRegister(SMP, 0xF1, 0x20);
    EXPECT_EQ(APUClock.inputPorts[3], 0);
    for (int k = 0; k < 4; k++)
        EXPECT_EQ(SMP.ram[0xF4 + k], 0x20 + k);

    // SET1 $F1.0 writes exactly $01 (the register reads as 0).
    NextRow();
    SMP.bootROMEnabled = 1;
    SMP.timers[1].enabled = 1;
    Program({0x02, 0xF1});
    RunInstruction();
    EXPECT_EQ(SMP.ram[0xF1], 0x01);
    EXPECT_EQ(SMP.timers[0].enabled, 1);
    EXPECT_EQ(SMP.timers[1].enabled, 0);
    EXPECT_EQ(SMP.bootROMEnabled, 0);
}

TEST_F(SMPTest, BootROMOverlaysRAMOnlyForReads)
{
    SMP.bootROMEnabled = 1;
    Program({0xC5, 0xC0, 0xFF, 0xE5, 0xC0, 0xFF});  // MOV !$FFC0,A; MOV A,!$FFC0
    SMP.A = 0x12;
    RunInstruction();
    EXPECT_EQ(SMP.ram[0xFFC0], 0x12);
    RunInstruction();
    EXPECT_EQ(SMP.A, 0xCD);
    CrvWriteSMPRegister(SMP, 0xF1, 0x00);
    SMP.PC = kOrigin + 3;
    RunInstruction();
    EXPECT_EQ(SMP.A, 0x12);

    // $FFBF is always RAM.
    NextRow();
    SMP.bootROMEnabled = 1;
    SMP.ram[0xFFBF] = 0x44;
    Program({0xE5, 0xBF, 0xFF});
    RunInstruction();
    EXPECT_EQ(SMP.A, 0x44);
}

struct TimerCase {
    const char *name;
    int timer;
    uint8_t enabled, target, stage, counter;
    int clocks;
    uint8_t wantOutput, wantCounter;
};

const TimerCase kTimerCases[] = {
    {"timer 0, target 1, 128 clocks", 0, 1, 1, 0, 0, 128, 1, 0},
    {"timer 0, target 1, 127 clocks", 0, 1, 1, 0, 0, 127, 0, 0},
    {"timer 1, target 1, 1280 clocks", 1, 1, 1, 0, 0, 1280, 10, 0},
    {"timer 2, target 1, 16 clocks", 2, 1, 1, 0, 0, 16, 1, 0},
    {"timer 2, target 1, 48 clocks", 2, 1, 1, 0, 0, 48, 3, 0},
    {"timer 2, target 3, 47 clocks", 2, 1, 3, 0, 0, 47, 0, 2},
    {"timer 0, target 0 counts 256", 0, 1, 0, 0, 0, 32768, 1, 0},
    {"timer 0, target 0, one clock short", 0, 1, 0, 0, 0, 32767, 0, 255},
    {"disabled timer", 0, 0, 1, 0, 0, 4096, 0, 0},
    {"target below counter runs round", 2, 1, 3, 0, 5, 16 * 254, 1, 0},
    {"output wraps at 16", 2, 1, 1, 0, 0, 16 * 17, 1, 0},
};

TEST_F(SMPTest, TimersStepAtTheirRates)
{
    for (const TimerCase &tc : kTimerCases) {
        SCOPED_TRACE(tc.name);
        NextRow();
        SMP.timers[tc.timer] = {tc.enabled, tc.target, tc.stage, tc.counter, 0};
        for (int k = 0; k < tc.clocks; k++)
            CrvSMPTick(SMP);
        EXPECT_EQ(SMP.timers[tc.timer].output, tc.wantOutput);
        EXPECT_EQ(SMP.timers[tc.timer].counter, tc.wantCounter);
    }
}

// A block of n idle clocks leaves everything where n single ticks would,
// from every stage, including stages past the length that a loaded state
// can hold.
TEST_F(SMPTest, IdleBlocksEqualSingleTicks)
{
    for (int n = 1; n < 16; n++)
        for (int stage = 0; stage < 256; stage++) {
            SMPState a = SMP, b = SMP;
            for (int t = 0; t < 3; t++) {
                a.timers[t] = {1, 2, static_cast<uint8_t>(stage), 1, 0};
                b.timers[t] = a.timers[t];
            }
            APUClock.dspClockDebt = 0;
            for (int k = 0; k < n; k++)
                CrvSMPTick(a);
            int32_t debtA = APUClock.dspClockDebt;
            APUClock.dspClockDebt = 0;
            CrvSMPIdle(b, n);
            ASSERT_EQ(APUClock.dspClockDebt, debtA);
            ASSERT_EQ(a.clockCounter, b.clockCounter);
            for (int t = 0; t < 3; t++) {
                ASSERT_EQ(a.timers[t].stage, b.timers[t].stage) << n << " " << stage;
                ASSERT_EQ(a.timers[t].counter, b.timers[t].counter) << n << " " << stage;
                ASSERT_EQ(a.timers[t].output, b.timers[t].output) << n << " " << stage;
            }
        }
}

}  // namespace
