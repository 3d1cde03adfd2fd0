// The SA-1 run ahead of a polling main CPU and its shortcuts (a poll of its
// own stepped by its costs, a timer that advances only when due) against
// the plain steps: one CrvRunSA1 after each of the main CPU's boundaries.
#include <vector>

#include "sa1_fixture.h"

namespace corvid::test {
namespace {

// What the SA-1 has done, as far as anyone could see.
struct SA1Seen {
    std::vector<uint32_t> regs;  // PB:PC, P, A, X, Y, S, D, DB
    uint8_t flags[4];
    int32_t cycles;
    uint8_t bus;
    std::vector<uint8_t> iram, registers, bwram;
    int16_t h, prev_h;
    uint16_t v;
    int32_t prev_cycles;
    uint8_t last_match;
    uint8_t irq_external;

    bool operator==(const SA1Seen &o) const
    {
        return regs == o.regs && std::memcmp(flags, o.flags, sizeof flags) == 0 && cycles == o.cycles && bus == o.bus &&
               iram == o.iram && registers == o.registers && bwram == o.bwram && h == o.h && prev_h == o.prev_h &&
               v == o.v && prev_cycles == o.prev_cycles && last_match == o.last_match && irq_external == o.irq_external;
    }
};

class SA1RunAheadTest : public SA1Fixture {
protected:
    // The main CPU's poll: boundaries at start + first, start + pass,
    // start + pass + first, ...
    static constexpr int32_t kStart = 100;

    static int32_t Boundary(int32_t k, int32_t first, int32_t pass)
    {
        return kStart + (k >> 1) * pass + ((k & 1) ? first : 0);
    }

    void Prepare(std::initializer_list<uint8_t> code, void (*setup)(uint8_t *rf))
    {
        CPU.Cycles = kStart;
        Code(0x0000, code);  // released in step with the main CPU
        Native(0x30);
        SA1Registers.S.W = 0x07FF;
        if (setup)
            setup(rf);
    }

    SA1Seen Seen()
    {
        CrvSettleSA1Timer();
        SA1Seen s;
        const CPURegisters &r = SA1Registers;
        s.regs = {r.PC.PBPC, r.P.W, r.A.W, r.X.W, r.Y.W, r.S.W, r.D.W, r.DB};
        s.flags[0] = SA1.CarryFlag;
        s.flags[1] = SA1.ZeroFlag;
        s.flags[2] = SA1.NegativeFlag;
        s.flags[3] = SA1.OverflowFlag;
        s.cycles = SA1.Cycles;
        s.bus = SA1OpenBus;
        s.iram.assign(rf + 0x3000, rf + 0x3800);
        s.registers.assign(rf + 0x2200, rf + 0x2400);
        s.bwram.assign(Memory.SRAM, Memory.SRAM + 0x200);
        s.h = SA1.HCounter;
        s.prev_h = SA1.PrevHCounter;
        s.v = SA1.VCounter;
        s.prev_cycles = SA1.PrevCycles;
        s.last_match = SA1.TimerIRQLastState;
        s.irq_external = CPU.IRQExternal;
        return s;
    }
};

TEST_F(SA1RunAheadTest, StepsMadeAtOnceEqualTheStepsOneByOne)
{
    struct Case {
        const char *what;
        std::initializer_list<uint8_t> code;
        void (*setup)(uint8_t *rf);
        int32_t first, pass, count;
        bool cut;  // stops early, after the step that shows it
    };
    const Case cases[] = {
        {"a poll of I-RAM", {0xAD, 0x00, 0x01, 0xF0, 0xFB}, nullptr, 24, 46, 400, false},
        {"a poll of I-RAM, another rhythm", {0xAD, 0x00, 0x01, 0xF0, 0xFB}, nullptr, 16, 30, 301, false},
        {"a poll of BW-RAM", {0xAF, 0x00, 0x01, 0x40, 0xF0, 0xFA}, nullptr, 24, 46, 300, false},
        // LDA #$12, STA $2251, $2253, $2254 (a product), INC $10,
        // LDA $2306, STA $0020, BRA back.
        {"arithmetic",
         {0xA9, 0x12, 0x8D, 0x51, 0x22, 0x8D, 0x53, 0x22, 0x8D, 0x54, 0x22,
          0xE6, 0x10, 0xAD, 0x06, 0x23, 0x8D, 0x20, 0x00, 0x80, 0xEB},
         nullptr,
         24,
         46,
         300,
         false},
        // A count down, then a poll: entered halfway.
        {"work, then a poll",
         {0xA2, 0x40, 0xCA, 0xD0, 0xFD, 0xAD, 0x00, 0x01, 0xF0, 0xFB},
         nullptr,
         24,
         46,
         300,
         false},
        // A count down, then the main CPU's interrupt ($2209), then a poll.
        {"an interrupt for the main CPU",
         {0xA2, 0x10, 0xCA, 0xD0, 0xFD, 0xA9, 0x80, 0x8D, 0x09, 0x22, 0xAD, 0x00, 0x01, 0xF0, 0xFB},
         [](uint8_t *) { CrvWriteSA1Register(0x80, 0x2201); },
         24,
         46,
         300,
         true},
        // The timer's H match at dot 100, its interrupt enabled.
        {"the timer's interrupt",
         {0xAD, 0x00, 0x01, 0xF0, 0xFB},
         [](uint8_t *r) {
             r[0x220B] = 0x40;
             CrvWriteSA1Register(0x40, 0x220A);
             CrvWriteSA1Register(100, 0x2212);
             CrvWriteSA1Register(0x01, 0x2210);
         },
         24,
         46,
         300,
         true},
        // No match, but a line wrap on the way.
        {"a line wrap", {0xAD, 0x00, 0x01, 0xF0, 0xFB}, [](uint8_t *) { SA1.HCounter = 1200; }, 24, 46, 300, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        NextRow();
        Prepare(c.code, c.setup);
        ASSERT_TRUE(CrvSA1CanRunAhead());
        const int32_t made = CrvRunSA1Ahead(kStart, c.first, c.pass, c.count);
        const SA1Seen ahead = Seen();
        EXPECT_EQ(made < c.count, c.cut) << made;

        NextRow();
        Prepare(c.code, c.setup);
        SA1Seen before_last{};
        for (int32_t k = 1; k <= made; k++) {
            if (k == made)
                before_last = Seen();
            CPU.Cycles = Boundary(k, c.first, c.pass);
            CrvRunSA1();
        }
        EXPECT_TRUE(Seen() == ahead);
        if (c.cut) {
            // The step that stopped it is the first to show the change.
            const bool raised = CPU.IRQExternal || (rf[0x2301] & 0x40);
            EXPECT_TRUE(raised);
            EXPECT_FALSE(before_last.irq_external || (before_last.registers[0x101] & 0x40));
        }
    }
}

TEST_F(SA1RunAheadTest, AKeptPollSeesTheMainCPUsWrite)
{
    // LDA $0100, BEQ back, STA $0200, then BRA to itself.
    Prepare({0xAD, 0x00, 0x01, 0xF0, 0xFB, 0x8D, 0x00, 0x02, 0x80, 0xFE}, nullptr);
    for (int32_t k = 1; k <= 40; k++) {
        CPU.Cycles = Boundary(k, 24, 46);
        CrvRunSA1();
    }
    ASSERT_LT(SA1Registers.PC.s.PCw, 0x8005);
    // Between two steps the main CPU writes the polled byte.
    rf[0x3100] = 0x5A;
    for (int32_t k = 41; k <= 44; k++) {
        CPU.Cycles = Boundary(k, 24, 46);
        CrvRunSA1();
    }
    EXPECT_EQ(rf[0x3200], 0x5A);
    EXPECT_EQ(SA1Registers.PC.s.PCw, 0x8008);
}

TEST_F(SA1RunAheadTest, ALazyTimerReadsAndEndsAsOneAdvancedEveryStep)
{
    // A held SA-1 (its timer runs), steps of an uneven rhythm, the counter
    // latched now and then and the timer's settings changed on the way;
    // the reference makes every advance by leaving no span to wait for.
    struct Case {
        uint8_t mode;  // $2210
        uint16_t h, v;
    };
    const Case cases[] = {{0x00, 0, 0}, {0x01, 300, 0}, {0x02, 0, 3}, {0x03, 120, 2}, {0x80, 0, 0}, {0x81, 500, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode));
        std::vector<uint32_t> seen[2];
        for (int eager = 0; eager < 2; eager++) {
            NextRow();
            CrvWriteSA1Register(static_cast<uint8_t>(c.h), 0x2212);
            CrvWriteSA1Register(static_cast<uint8_t>(c.h >> 8), 0x2213);
            CrvWriteSA1Register(static_cast<uint8_t>(c.v), 0x2214);
            CrvWriteSA1Register(c.mode, 0x2210);
            int32_t t = 0;
            for (int step = 0; step < 6000; step++) {
                t += 7 + (step * 13) % 29;
                if (t >= Timings.H_Max) {
                    t -= Timings.H_Max;
                    CPU.Cycles -= Timings.H_Max;
                    SA1.Cycles -= 3 * Timings.H_Max;
                    SA1.PrevCycles -= 3 * Timings.H_Max;
                }
                CPU.Cycles = t;
                if (eager)
                    SA1.TimerSpan = 0;
                CrvRunSA1();
                if (step % 97 == 0)
                    seen[eager].push_back(CrvReadSA1Register(0x2302) | (CrvReadSA1Register(0x2304) << 16));
                if (step == 3000)
                    CrvWriteSA1Register(0, 0x2211);  // the counters from 0
                if (step == 4000)
                    CrvWriteSA1Register(static_cast<uint8_t>(c.mode ^ 0x80), 0x2210);
                if (rf[0x2301] & 0x40) {
                    seen[eager].push_back(0x80000000u | static_cast<uint32_t>(step));
                    rf[0x2301] &= ~0x40;
                }
            }
            CrvSettleSA1Timer();
            seen[eager].insert(seen[eager].end(),
                               {static_cast<uint32_t>(SA1.HCounter), static_cast<uint32_t>(SA1.PrevHCounter),
                                SA1.VCounter, static_cast<uint32_t>(SA1.PrevCycles), SA1.TimerIRQLastState});
        }
        EXPECT_EQ(seen[0], seen[1]);
    }
}

}  // namespace
}  // namespace corvid::test
