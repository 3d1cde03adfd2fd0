// The sound unit as the rest of the core sees it: catch-up with the main
// CPU, the ports, the line-end hook, output rings and resampling, rate
// control, power-on and reset, and the voice switches.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "apu/apu.h"
#include "apu/apu_output.h"
#include "apu/apu_records.h"
#include "apu/sdsp.h"
#include "apu/spc700.h"
#include "bridge/core_settings.h"
#include "cpu/cpu_state.h"
#include "apu_fixture.h"

namespace {

class APUTest : public corvid::test::APUFixture {
protected:
    // Clocks handed to the SPC700 by one catch-up, with a counter far ahead
    // so that nothing runs.
    static int32_t ClocksForLine()
    {
        SMP.clockCounter = 1 << 20;
        CPU.Cycles = 1364;
        CrvSyncAPUAtLineEnd();
        CPU.Cycles = 0;
        CrvSetAPUReferenceCycle(0);
        return (1 << 20) - SMP.clockCounter;
    }

    static void PushFrame(SampleRing &ring, int16_t l, int16_t r) { CrvSampleRingPush(ring, l, r); }
};

TEST_F(APUTest, NTSCLinesAndFramesGiveTheirClocks)
{
    int32_t frame = 0;
    for (int line = 0; line < 262; line++) {
        int32_t clocks = ClocksForLine();
        EXPECT_TRUE(clocks == 65 || clocks == 66) << line << ": " << clocks;
        frame += clocks;
    }
    EXPECT_TRUE(frame == 17059 || frame == 17060) << frame;
}

TEST_F(APUTest, SecondReadAtTheSameCycleRunsNothing)
{
    CPU.Cycles = 500;
    CrvReadAPUPort(0);
    int32_t counter = SMP.clockCounter;
    uint32_t remainder = APUClock.cycleRemainder;
    CrvReadAPUPort(1);
    EXPECT_EQ(SMP.clockCounter, counter);
    EXPECT_EQ(APUClock.cycleRemainder, remainder);
}

TEST_F(APUTest, SpeedupSetsTheRatioAndSaysSo)
{
    CoreSettings.PAL = 1;
    testing::internal::CaptureStderr();
    CrvSetAPUSpeedup(3);
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(APUClock.ratioNumerator, 34176u);
    EXPECT_EQ(APUClock.ratioDenominator, (709379u * 253) >> 8);
    EXPECT_EQ(APUClock.speedupDivisor, 253);
    EXPECT_NE(printed.find("APU speedup hack: 3"), std::string::npos);
    testing::internal::CaptureStderr();
    CrvSetAPUSpeedup(0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    CoreSettings.PAL = 0;
    CrvSetAPUSpeedup(0);
}

// A speed-up of 256 or more would leave a denominator of 0 (a division by
// zero at the next catch-up); it is refused like a negative one, and the
// clock runs at its normal rate.
TEST_F(APUTest, SpeedupOutsideItsRangeIsRefused)
{
    for (uint8_t pal : {0, 1}) {
        CoreSettings.PAL = pal;
        for (int32_t hack : {256, 257, 300, 100000, -1, INT32_MIN}) {
            SCOPED_TRACE(hack);
            CrvSetAPUSpeedup(3);
            testing::internal::CaptureStderr();
            CrvSetAPUSpeedup(hack);
            std::string printed = testing::internal::GetCapturedStderr();
            EXPECT_NE(printed.find("refused"), std::string::npos);
            EXPECT_EQ(APUClock.speedupDivisor, 256);
            EXPECT_EQ(APUClock.ratioNumerator, pal ? 34176u : 15664u);
            EXPECT_EQ(APUClock.ratioDenominator, pal ? 709379u : 328125u);
            EXPECT_TRUE(std::isfinite(mainRing.ratio));
            int32_t clocks = ClocksForLine();
            EXPECT_TRUE(clocks == 65 || clocks == 66) << clocks;
        }
    }
    // The largest accepted value still leaves a divisor of 1.
    CoreSettings.PAL = 0;
    CrvSetAPUSpeedup(255);
    EXPECT_EQ(APUClock.speedupDivisor, 1);
    EXPECT_EQ(APUClock.ratioDenominator, 328125u >> 8);
    EXPECT_GT(ClocksForLine(), 16000);
    CrvSetAPUSpeedup(0);
}

TEST_F(APUTest, PortsMeetTheSPC700AtCatchUps)
{
    // MOV A,$F4; MOV $F5,A; BRA -6: copies port 0 to port 1 for ever.
    const uint8_t program[] = {0xE4, 0xF4, 0xC4, 0xF5, 0x2F, 0xFA};
    std::memcpy(SMP.ram + 0x0400, program, sizeof program);
    SMP.PC = 0x0400;
    CPU.Cycles = 100;
    CrvWriteAPUPort(0, 0x3C);
    EXPECT_EQ(APUClock.inputPorts[0], 0x3C);
    CPU.Cycles = 400;
    EXPECT_EQ(CrvReadAPUPort(1), 0x3C);
}

TEST_F(APUTest, LineEndHookNeedsFortyEightValues)
{
    int calls = 0;
    CrvSetSampleReadyHook([](void *user) { ++*static_cast<int *>(user); }, &calls);
    SMP.clockCounter = 1 << 20;
    mainRing.writeIndex = 46;
    CrvSyncAPUAtLineEnd();
    EXPECT_EQ(calls, 0);
    mainRing.writeIndex = 48;
    CrvSyncAPUAtLineEnd();
    EXPECT_EQ(calls, 1);
}

TEST_F(APUTest, RingSizes)
{
    CoreSettings.SoundPlaybackRate = 48000;
    EXPECT_TRUE(CrvInitSoundBuffers(0));
    EXPECT_EQ(mainRing.size, 1100);
    EXPECT_EQ(msu1Ring.size, 1650);
    CrvInitSoundBuffers(32);
    EXPECT_EQ(mainRing.size, 3072);
    EXPECT_EQ(msu1Ring.size, 4608);
    EXPECT_EQ(SDSP.outputRing, &mainRing);
}

TEST_F(APUTest, RatioOneCopiesAndAnUnderrunConsumesNothing)
{
    CoreSettings.SoundPlaybackRate = 32040;
    CrvInitSoundBuffers(0);
    EXPECT_EQ(mainRing.ratio, 1.0f);
    for (int k = 0; k < 10; k++)
        PushFrame(mainRing, static_cast<int16_t>(k), static_cast<int16_t>(-k));
    EXPECT_EQ(CrvCountOutputSamples(), 20);
    std::vector<int16_t> out(24, 7);
    EXPECT_FALSE(CrvMixOutputSamples(out.data(), 24));
    for (int16_t v : out)
        EXPECT_EQ(v, 0);
    EXPECT_EQ(CrvSampleRingHeld(mainRing), 20);
    EXPECT_TRUE(CrvMixOutputSamples(out.data(), 20));
    for (int k = 0; k < 10; k++) {
        EXPECT_EQ(out[2 * k], k);
        EXPECT_EQ(out[2 * k + 1], -k);
    }
    EXPECT_TRUE(CrvMixOutputSamples(out.data(), 0));
}

TEST_F(APUTest, HalfRatioEmitsTwoFramesPerInputFrame)
{
    mainRing.ratio = 0.5f;
    for (int k = 0; k < 8; k++)
        PushFrame(mainRing, 1000, -1000);
    std::vector<int16_t> out(20, 7);
    CrvSampleRingRead(mainRing, out.data(), 20);
    // t = 0, 0.5, 1 on the zero history, then 0.5 and 1 after each consumed
    // frame; each output at t = 1 is history frame 2, two frames behind.
    const int16_t left[10] = {0, 0, 0, -62, 0, 500, 1000, 1062, 1000, 1000};
    for (int k = 0; k < 10; k++) {
        EXPECT_EQ(out[2 * k], left[k]) << k;
        EXPECT_EQ(out[2 * k + 1], -left[k]) << k;
    }
    EXPECT_EQ(CrvSampleRingHeld(mainRing), 2 * (8 - 4));
}

TEST_F(APUTest, HermiteLimitsAndTruncates)
{
    mainRing.ratio = 0.5f;
    mainRing.position = 0.5f;
    const int32_t loud[4] = {-32768, 32767, 32767, -32768};
    std::memcpy(mainRing.historyLeft, loud, sizeof loud);
    const int32_t quiet[4] = {0, 0, -1, 0};
    std::memcpy(mainRing.historyRight, quiet, sizeof quiet);
    PushFrame(mainRing, 0, 0);
    int16_t out[2];
    CrvSampleRingRead(mainRing, out, 2);
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[1], 0);  // -0.5625 truncates toward zero
}

TEST_F(APUTest, MSU1MixSaturates)
{
    CoreSettings.MSU1 = 1;
    CoreSettings.SoundPlaybackRate = 32040;
    CrvInitSoundBuffers(0);
    msu1Ring.ratio = 1.0f;
    PushFrame(mainRing, 30000, -30000);
    PushFrame(msu1Ring, 10000, -10000);
    int16_t out[2];
    EXPECT_EQ(CrvCountOutputSamples(), 2);
    EXPECT_TRUE(CrvMixOutputSamples(out, 2));
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[1], -32768);
    CoreSettings.MSU1 = 0;
}

TEST_F(APUTest, MuteSilencesAndEmpties)
{
    PushFrame(mainRing, 5, 5);
    CoreSettings.Mute = 1;
    int16_t out[4] = {1, 1, 1, 1};
    EXPECT_TRUE(CrvMixOutputSamples(out, 4));
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(CrvSampleRingHeld(mainRing), 0);
    CoreSettings.Mute = 0;
}

// A huge rate limit from the configuration cannot stop or reverse the rate,
// and the sample count stays sane (the factors themselves are checked in
// apu_catchup_test.cpp).
TEST_F(APUTest, HugeRateLimitKeepsTheOutputSane)
{
    CoreSettings.DynamicRateControl = 1;
    CoreSettings.DynamicRateLimit = 4000000000u;
    CrvAdjustSoundRate(1000, 1000);
    EXPECT_GT(APUClock.dynamicRateFactor, 0.0);
    EXPECT_GT(mainRing.ratio, 0.0f);
    for (int k = 0; k < 100; k++)
        PushFrame(mainRing, 1, 1);
    int n = CrvCountOutputSamples();
    EXPECT_GE(n, 0);
    EXPECT_LT(n, 1000);
    mainRing.position = 500.0f;  // more than the ring holds
    EXPECT_EQ(CrvCountOutputSamples(), 0);
    CoreSettings.DynamicRateControl = 0;
    CoreSettings.DynamicRateLimit = 5;
    CrvAdjustSoundRate(1, 2);
}

TEST_F(APUTest, PowerOnAndResetKeepTheFrontendsVoiceSwitches)
{
    CrvSetSoundChannelMask(0x105);
    EXPECT_EQ(SDSP.voiceEnableMask, 0x0505u);
    CrvPowerOnAPU();
    EXPECT_EQ(SDSP.voiceEnableMask, 0x0505u);
    EXPECT_EQ(SMP.PC, 0xFFC0);

    // Power-on disarms a pending dump; a soft reset keeps it and the clock.
    CrvDumpSPCOnNextKeyOn();
    CrvPowerOnAPU();
    EXPECT_EQ(SDSP.keyOnDumpArmed, 0u);
    CrvDumpSPCOnNextKeyOn();
    SMP.clockCounter = 9;
    SMP.timers[1].target = 4;
    SMP.ram[0x2000] = 1;
    APUClock.inputPorts[2] = 8;
    PushFrame(mainRing, 3, 3);
    CrvWarmResetAPU();
    EXPECT_EQ(SDSP.keyOnDumpArmed, 1u);
    EXPECT_EQ(SMP.clockCounter, 9);
    EXPECT_EQ(SMP.timers[1].target, 4);
    EXPECT_EQ(SMP.ram[0x2000], 0);
    EXPECT_EQ(APUClock.inputPorts[2], 0);
    EXPECT_EQ(CrvSampleRingHeld(mainRing), 0);
    EXPECT_EQ(SDSP.voiceEnableMask, 0x0505u);
    EXPECT_NE(SDSP.keyOnCallback, nullptr);
    CrvSetSoundChannelMask(0xFF);
}

}  // namespace
