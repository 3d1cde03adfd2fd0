// A port poll skipped by the run loop ends exactly where stepping it
// instruction by instruction ends: same registers, clocks, timers, S-DSP
// debt and RAM, for every kind of poll loop and any run length.
#include <random>

#include "apu/spc700_internal.h"
#include "spc700_fixture.h"

namespace {

using corvid::test::SMPTest;

// The run loop without any skipping: the reference.
void StepEveryPass(SMPState &s)
{
    while (s.clockCounter < 0) {
        if (s.cycleStep == 0)
            s.opcode = CrvSMPFetch(s);
        CrvSMPOpcodeTable[s.opcode & 0xFF](s);
    }
}

// The S-DSP too: it runs when a poll in the echo area pays its debt.
struct Snapshot {
    SMPState smp;
    APUClockState clock;
    SDSPState dsp;
    std::vector<uint8_t> ram;
};

Snapshot Take() { return {SMP, APUClock, SDSP, std::vector<uint8_t>(SMP.ram, SMP.ram + 65536)}; }

void Restore(const Snapshot &s)
{
    SMP = s.smp;
    APUClock = s.clock;
    SDSP = s.dsp;
    std::copy(s.ram.begin(), s.ram.end(), SMP.ram);
}

void ExpectSame(const Snapshot &a, const Snapshot &b)
{
    EXPECT_EQ(a.smp.clockCounter, b.smp.clockCounter);
    EXPECT_EQ(a.smp.PC, b.smp.PC);
    EXPECT_EQ(a.smp.cycleStep, b.smp.cycleStep);
    EXPECT_EQ(a.smp.opcode, b.smp.opcode);
    EXPECT_EQ(std::vector<uint16_t>(a.smp.scratch, a.smp.scratch + 6),
              std::vector<uint16_t>(b.smp.scratch, b.smp.scratch + 6));
    EXPECT_EQ((std::vector<int>{a.smp.A, a.smp.X, a.smp.Y, a.smp.SP, a.smp.N, a.smp.Z, a.smp.C, a.smp.V}),
              (std::vector<int>{b.smp.A, b.smp.X, b.smp.Y, b.smp.SP, b.smp.N, b.smp.Z, b.smp.C, b.smp.V}));
    for (int n = 0; n < 3; n++) {
        const SMPTimer &x = a.smp.timers[n], &y = b.smp.timers[n];
        EXPECT_EQ((std::vector<int>{x.stage, x.counter, x.output}), (std::vector<int>{y.stage, y.counter, y.output}))
            << "timer " << n;
    }
    EXPECT_EQ(a.clock.dspClockDebt, b.clock.dspClockDebt);
    EXPECT_EQ(a.dsp.clockPhase, b.dsp.clockPhase);
    EXPECT_TRUE(a.ram == b.ram);
}

class SMPPollTest : public SMPTest {
protected:
    // Runs the same budgets twice, through CrvRunSMP and stepped, changing
    // port 0 to `release` before the run numbered `release_at`.
    void Compare(std::initializer_list<uint8_t> program, uint8_t release, int release_at, uint32_t seed)
    {
        Program(program);
        SMP.ram[0xF1] = 0x07;
        SMP.timers[0] = {1, 3, 0, 0, 0};
        SMP.timers[1] = {1, 0, 127, 250, 14};  // target 0 counts 256
        SMP.timers[2] = {1, 1, 200, 0, 0};     // a loaded stage past its length
        SMP.A = 0x42;
        SMP.Y = 0x17;
        APUClock.inputPorts[0] = 0x5A;
        APUClock.inputPorts[1] = 0x17;
        const Snapshot start = Take();
        std::vector<int> budgets;
        std::mt19937 random(seed);
        for (int k = 0; k < 40; k++)
            budgets.push_back(1 + static_cast<int>(random() % 400));

        auto run = [&](void (*runner)(SMPState &)) {
            Restore(start);
            APUClock.inputPorts[0] = 0x5A;
            for (size_t k = 0; k < budgets.size(); k++) {
                if (static_cast<int>(k) == release_at)
                    APUClock.inputPorts[0] = release;
                SMP.clockCounter -= budgets[k];
                runner(SMP);
            }
            return Take();
        };
        Snapshot skipped = run(CrvRunSMP);
        Snapshot stepped = run(StepEveryPass);
        ExpectSame(skipped, stepped);
    }
};

TEST_F(SMPPollTest, SkippedPollsEndAsSteppedOnes)
{
    // Each loop at $0200 waits on port 0 ($F4) or 1 ($F5) or a timer, then
    // counts X up.
    struct Loop {
        const char *name;
        std::initializer_list<uint8_t> program;
    } loops[] = {
        {"CMP dp,#imm; BNE", {0x78, 0xCC, 0xF4, 0xD0, 0xFB, 0x3D, 0x2F, 0xFE}},
        {"CMP Y,dp; BNE", {0x7E, 0xF4, 0xD0, 0xFC, 0x3D, 0x2F, 0xFE}},
        {"CMP A,dp; BEQ", {0x64, 0xF4, 0xF0, 0xFC, 0x3D, 0x2F, 0xFE}},
        {"MOV A,dp; BPL", {0xE4, 0xF4, 0x10, 0xFC, 0x3D, 0x2F, 0xFE}},
        {"MOV X,dp; BNE (port 1)", {0xF8, 0xF5, 0xD0, 0xFC, 0x3D, 0x2F, 0xFE}},
        {"MOV Y,dp; BMI", {0xEB, 0xF4, 0x30, 0xFC, 0x3D, 0x2F, 0xFE}},
        // Timer outputs, polled again after each tick: X counts them.
        {"MOV A,$FD; BEQ (timer 0)", {0xE4, 0xFD, 0xF0, 0xFC, 0x3D, 0x2F, 0xF9}},
        {"CMP $FE,#0; BEQ (timer 1)", {0x78, 0x00, 0xFE, 0xF0, 0xFB, 0x3D, 0x2F, 0xF8}},
        {"MOV Y,$FF; BEQ (timer 2)", {0xEB, 0xFF, 0xF0, 0xFC, 0x3D, 0x2F, 0xF9}},
    };
    for (const Loop &loop : loops) {
        for (uint32_t seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(std::string(loop.name) + " seed " + std::to_string(seed));
            SetUp();
            // 0x5A: CMP #$CC and CMP Y loop, MOV A/X/Y loop while >= 0;
            // 0xCC ends those; 0x17 (= Y) ends CMP Y.
            Compare(loop.program, seed == 3 ? 0x17 : 0xCC, 5 + 10 * static_cast<int>(seed), seed);
        }
    }
}

TEST_F(SMPPollTest, APollWhereTheEchoMayWriteEndsAsStepped)
{
    APUClock.echoWatchBase = 0x0200;
    APUClock.echoWatchSize = 0x0800;
    Compare({0x78, 0xCC, 0xF4, 0xD0, 0xFB, 0x3D, 0x2F, 0xFE}, 0xCC, 20, 9);
    APUClock.echoWatchSize = 0;
}

TEST_F(SMPPollTest, TheBootROMWaitIsSkippedExactly)
{
    CrvPowerOnSMP(SMP);  // the boot ROM clears page 0, then waits for $CC
    APUClock.dspClockDebt = 0;
    std::memset(APUClock.inputPorts, 0, sizeof APUClock.inputPorts);
    const Snapshot start = Take();
    auto run = [&](void (*runner)(SMPState &)) {
        Restore(start);
        for (int k = 0; k < 300; k++) {
            SMP.clockCounter -= 65;
            runner(SMP);
        }
        return Take();
    };
    Snapshot skipped = run(CrvRunSMP);
    EXPECT_GE(skipped.smp.PC, 0xFFC0) << "not waiting in the boot ROM";
    ExpectSame(skipped, run(StepEveryPass));
}

// Runs that end a few clocks either side of the tick that raises a polled
// timer: the run's last steps come from the recorded pass only while the
// read among them still comes before that tick.
TEST_F(SMPPollTest, RunsEndingAtATimerTickEndAsStepped)
{
    struct Loop {
        const char *name;
        std::initializer_list<uint8_t> program;
    } loops[] = {
        {"MOV A,$FD; BEQ", {0xE4, 0xFD, 0xF0, 0xFC, 0x3D, 0x2F, 0xF9}},
        {"CMP $FD,#0; BEQ", {0x78, 0x00, 0xFD, 0xF0, 0xFB, 0x3D, 0x2F, 0xF8}},
    };
    for (const Loop &loop : loops) {
        SCOPED_TRACE(loop.name);
        SetUp();
        Program(loop.program);
        SMP.timers[0] = {1, 1, 0, 0, 0};  // output up every 128 clocks
        const Snapshot start = Take();
        for (int budget = 1; budget < 300; budget++) {
            SCOPED_TRACE(budget);
            auto run = [&](void (*runner)(SMPState &)) {
                Restore(start);
                for (int clocks : {40, budget}) {
                    SMP.clockCounter -= clocks;
                    runner(SMP);
                }
                return Take();
            };
            Snapshot skipped = run(CrvRunSMP);
            Snapshot stepped = run(StepEveryPass);
            ExpectSame(skipped, stepped);
            if (HasFailure())
                return;
        }
    }
}

}  // namespace
