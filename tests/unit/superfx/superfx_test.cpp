// The SuperFX as the main CPU drives it: the line budget, starts and stops
// through the register space, the IRQ towards the CPU, and the bank views.
#include "superfx_fixture.h"

namespace corvid::test {
namespace {

// ROM bank 0 is all NOPs, so R15 after one run counts the instructions run
// (the NOP left in the pipe by the reset included).
struct BudgetCase {
    const char *name;
    int32_t fps, lines;
    bool high_speed;
    uint32_t percent;
    uint16_t instructions;
};

class SuperFXBudget : public SuperFXTest, public ::testing::WithParamInterface<BudgetCase> {};

TEST_P(SuperFXBudget, OneRunExecutesTheLineBudget)
{
    const BudgetCase &c = GetParam();
    Configure(64, c.fps, c.lines);
    CoreSettings.SuperFXClockMultiplier = c.percent;
    Write(0x3039, c.high_speed ? 1 : 0);
    Run(0);
    EXPECT_EQ(Reg(15), c.instructions);
    EXPECT_TRUE(Sfr(kSfrGO));
}

INSTANTIATE_TEST_SUITE_P(Lines, SuperFXBudget,
                         ::testing::Values(BudgetCase{"Ntsc", 60, 262, false, 100, 370},
                                           BudgetCase{"Pal", 50, 312, false, 100, 373},
                                           BudgetCase{"NtscHighSpeed", 60, 262, true, 100, 925},
                                           BudgetCase{"DoubleClockHighSpeed", 60, 262, true, 200, 1850},
                                           // The setting offers 50 % to 1000 %; a hand-edited value is held to that.
                                           BudgetCase{"ClockBelowRange", 60, 262, false, 0, 185},
                                           BudgetCase{"ClockAboveRange", 60, 262, false, 4000000000u, 3700}),
                         [](const ::testing::TestParamInfo<BudgetCase> &info) { return info.param.name; });

TEST_F(SuperFXTest, SecondStartInTheSameLineOnlySetsGo)
{
    Run(0);
    ASSERT_EQ(Reg(15), 370);
    SetReg(15, 0x1000);  // start again while the line is not over
    EXPECT_EQ(Reg(15), 0x1000);
    EXPECT_TRUE(Sfr(kSfrGO));
    LineEnd();  // that line's end runs nothing
    EXPECT_EQ(Reg(15), 0x1000);
    LineEnd();  // the next one runs a budget
    EXPECT_EQ(Reg(15), 0x1000 + 370);
}

TEST_F(SuperFXTest, StartThroughGoBitAndStopThroughIt)
{
    Write(0x303A, kScmrRON);
    Write(0x3030, kSfrGO);
    EXPECT_EQ(Reg(15), 370);
    GSU.bCacheActive = 1;
    LineEnd();  // the start ran this line
    LineEnd();
    ASSERT_EQ(Reg(15), 740);
    Write(0x3030, 0);
    EXPECT_FALSE(GSU.bCacheActive);
    LineEnd();
    EXPECT_EQ(Reg(15), 740);  // stopped
}

TEST_F(SuperFXTest, StopRaisesIrqAndReadingSfrHighClearsItOnce)
{
    Code(0, {0x00, 0x01});
    CPU.IRQExternal = 0;
    Run(0);
    EXPECT_FALSE(Sfr(kSfrGO));
    EXPECT_EQ(CPU.IRQExternal, 1);
    EXPECT_EQ(Read(0x3031) & 0x80, 0x80);
    EXPECT_EQ(CPU.IRQExternal, 0);
    EXPECT_EQ(Read(0x3031) & 0x80, 0);
}

TEST_F(SuperFXTest, StopWithCfgrBit7RaisesNoIrq)
{
    Code(0, {0x00, 0x01});
    Write(0x3037, 0x80);
    CPU.IRQExternal = 0;
    Run(0);
    EXPECT_FALSE(Sfr(kSfrGO));
    EXPECT_FALSE(Sfr(kSfrIRQ));
    EXPECT_EQ(CPU.IRQExternal, 0);
}

TEST_F(SuperFXTest, NoRonNorRanLeavesChipWaiting)
{
    Write(0x303A, 0);
    SetReg(15, 0x0100);
    LineEnd();
    LineEnd();
    EXPECT_EQ(Reg(15), 0x0100);
    EXPECT_TRUE(Sfr(kSfrGO));
}

TEST_F(SuperFXTest, ProgramWithoutItsBusWaitsUntilItComesBack)
{
    // A program in ROM needs RON, one in a RAM bank RAN: without it the
    // chip keeps GO, raises no IRQ and does not move until the main CPU
    // hands the bus back; then it goes on where it was.
    struct Row {
        uint8_t pbr;
        uint8_t granted;  // SCMR bus bits while the chip waits
    } rows[] = {
        {0x70, kScmrRON},
        {0x00, kScmrRAN},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << "PBR $" << std::hex << int(r.pbr));
        SetUp();
        Code(0x0100, {0xA1, 0x44, 0x00, 0x01});  // IBT R1,#$44 ; STOP ; NOP
        ram_[0x0100] = 0xA1;
        ram_[0x0101] = 0x44;
        ram_[0x0102] = 0x00;
        ram_[0x0103] = 0x01;
        Write(0x3034, r.pbr);
        Write(0x303A, r.granted);
        CPU.IRQExternal = 0;
        SetReg(15, 0x0100);
        LineEnd();
        LineEnd();
        EXPECT_TRUE(Sfr(kSfrGO));
        EXPECT_FALSE(Sfr(kSfrIRQ));
        EXPECT_EQ(CPU.IRQExternal, 0);
        EXPECT_EQ(Reg(15), 0x0100);
        EXPECT_EQ(Reg(1), 0);

        Write(0x303A, kScmrRON | kScmrRAN);
        LineEnd();
        EXPECT_FALSE(Sfr(kSfrGO));
        EXPECT_EQ(Reg(1), 0x44);
    }
}

TEST_F(SuperFXTest, CodeWrittenIntoTheCacheRunsFromIt)
{
    // ROM holds IBT R1,#$11 ; STOP at $0000, IBT R1,#$33 ; STOP at $0200 and
    // IBT R1,#$44 ; STOP at $0010. The main CPU writes IBT R1,#$22 ; STOP
    // into cache line 0 ($3100-$310F, the line of addresses $xx00-$xx0F);
    // a line counts once its last byte is written. The cache window is CBR
    // ($0000 after reset) and the 511 bytes after it. Code on a filled line
    // needs neither ROM nor RAM.
    struct Row {
        const char *what;
        int written;   // bytes of the line the main CPU writes
        bool goClear;  // GO cleared through $3030 before the start
        uint8_t scmr;  // the buses granted
        uint16_t pc;
        bool stops;
        uint16_t r1;
    } rows[] = {
        {"whole line", 16, false, kScmrRON | kScmrRAN, 0x0000, true, 0x22},
        {"whole line, no bus", 16, false, 0, 0x0000, true, 0x22},
        {"line not finished", 15, false, kScmrRON | kScmrRAN, 0x0000, true, 0x11},
        {"line not finished, no bus", 15, false, 0, 0x0000, false, 0},
        {"GO cleared after the write", 16, true, kScmrRON | kScmrRAN, 0x0000, true, 0x11},
        {"outside the window", 16, false, kScmrRON | kScmrRAN, 0x0200, true, 0x33},
        {"outside the window, no bus", 16, false, 0, 0x0200, false, 0},
        {"another line, no bus", 16, false, 0, 0x0010, false, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        SetUp();
        Code(0x0000, {0xA1, 0x11, 0x00, 0x01});
        Code(0x0200, {0xA1, 0x33, 0x00, 0x01});
        Code(0x0010, {0xA1, 0x44, 0x00, 0x01});
        const uint8_t line[16] = {0xA1, 0x22, 0x00, 0x01, 0x01, 0x01, 0x01, 0x01,
                                  0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01};
        for (int k = 0; k < r.written; k++)
            Write(static_cast<uint16_t>(0x3100 + k), line[k]);
        if (r.goClear) {  // GO set with the chip waiting outside the cache, and cleared
            SetReg(15, 0x0200);
            Write(0x3030, 0);
        }
        Write(0x303A, r.scmr);
        SuperFXConfig.LineDone = 0;
        SetReg(15, r.pc);
        LineEnd();
        EXPECT_EQ(Sfr(kSfrGO), !r.stops);
        EXPECT_EQ(Reg(1), r.r1);
        if (!r.stops) {
            EXPECT_EQ(Reg(15), r.pc);  // waiting where it was
        }
    }
}

TEST_F(SuperFXTest, RegisterSpaceMasksAndSideEffects)
{
    Write(0x3034, 0xFF);
    Write(0x3036, 0xC5);
    EXPECT_EQ(Read(0x3034), 0x7F);
    EXPECT_EQ(Read(0x3036), 0x45);
    Write(0x303B, 0x12);
    EXPECT_EQ(Read(0x303B), 0);
    Write(0x303C, 0x07);
    EXPECT_EQ(GSU.vRamBankReg, 3u);
    EXPECT_EQ(GSU.pvRamBank, GSU.apvRamBank[3]);
    Write(0x31FF, 1);
    EXPECT_EQ(GSU.vCacheFlags, 0x80000000u);
    Write(0x320F, 1);
    Write(0x3200, 1);  // not the last byte of a line
    EXPECT_EQ(GSU.vCacheFlags, 0x80000001u);
    EXPECT_EQ(Read(0x3200), 1);
}

TEST_F(SuperFXTest, TwoMegabyteRomIsThirtyTwoBanks)
{
    Configure(64, 60, 262);
    EXPECT_EQ(GSU.nRomBanks, 32u);
    EXPECT_EQ(GSU.apvRomBank[0x40], GSU.apvRomBank[0x60]);
    EXPECT_EQ(GSU.apvRomBank[0x41], rom_.data() + 0x10000);
    // Low banks: each 32 KB chunk doubled, from the low view.
    EXPECT_EQ(GSU.apvRomBank[0x01], rom_.data() + kLowView + 0x10000);
    EXPECT_EQ(GSU.apvRomBank[0x70], ram_.data());
    EXPECT_EQ(GSU.apvRomBank[0x71], ram_.data() + 0x10000);
    EXPECT_EQ(GSU.apvRomBank[0x72], ram_.data());
    EXPECT_EQ(GSU.apvRomBank[0xF0], rom_.data() + 0x10000 * (0x70 % 32));  // only 0x70-0x73 are RAM
}

TEST_F(SuperFXTest, SmallRomsStillHaveABank)
{
    for (uint32_t units : {1u, 0u}) {
        Configure(units, 60, 262);
        EXPECT_EQ(GSU.nRomBanks, 1u);
        EXPECT_EQ(GSU.apvRomBank[0x40], rom_.data());
        EXPECT_EQ(GSU.apvRomBank[0x41], rom_.data() + 0x10000);
        EXPECT_EQ(GSU.apvRomBank[0x42], rom_.data());
        EXPECT_EQ(GSU.apvRomBank[0x02], rom_.data() + kLowView);
        Code(0, {0xD1, 0x00, 0x01});
        Run(0);
        EXPECT_EQ(Reg(1), 1);
    }
}

// A budget that ends inside a prefix sequence resumes it at the next line.
TEST_F(SuperFXTest, PrefixStateSurvivesTheLineEnd)
{
    // 369 NOPs, then ALT1 as the 370th instruction, then 0x96 (DIV2 under ALT1).
    Code(368, {0x3D, 0x96, 0x00, 0x01});
    SetReg(0, 0xFFFF);
    Run(0);
    EXPECT_TRUE(Sfr(kSfrALT1));
    LineEnd();
    LineEnd();
    EXPECT_FALSE(Sfr(kSfrGO));
    EXPECT_EQ(Reg(0), 0);
}

}  // namespace
}  // namespace corvid::test
