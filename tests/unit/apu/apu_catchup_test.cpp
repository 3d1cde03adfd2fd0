// Catch-up arithmetic over long runs (no fraction of a clock lost in either
// region or with a speed-up), a line end without a samples-available
// handler, the resampler's output rate and bits at the default playback
// rate, and the dynamic rate factor against whatever the driver reports.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "apu/apu.h"
#include "apu/apu_records.h"
#include "apu/spc700.h"
#include "apu_fixture.h"
#include "bridge/core_settings.h"
#include "cpu/cpu_state.h"

namespace {

class APUCatchUpTest : public corvid::test::APUFixture {
protected:
    void TearDown() override
    {
        CoreSettings.PAL = 0;
        CrvSetAPUSpeedup(0);
        APUFixture::TearDown();
    }

    // Keeps the SPC700 from running, so the counter moves only by the
    // clocks each catch-up converts.
    static void ParkSMP() { SMP.clockCounter = 1 << 30; }

    // The scheduler's line end after a line of 1,364 master cycles.
    static void EndLine()
    {
        CPU.Cycles += 1364;
        CrvSyncAPUAtLineEnd();
        CPU.Cycles -= 1364;
        CrvSetAPUReferenceCycle(CPU.Cycles);
    }
};

struct RatioCase {
    const char *name;
    uint8_t pal;
    int32_t speedup;
    uint32_t numerator;
    uint32_t denominator;
    int32_t lines;
};

class APURatioTest : public APUCatchUpTest, public ::testing::WithParamInterface<RatioCase> {};

// After every line the clocks run are exactly the whole part of the total
// so far, and each line gives one of the two neighbouring counts.
TEST_P(APURatioTest, RemaindersAreCarriedAcrossLines)
{
    const RatioCase &c = GetParam();
    CoreSettings.PAL = c.pal;
    CrvSetAPUSpeedup(c.speedup);
    ASSERT_EQ(APUClock.ratioNumerator, c.numerator);
    ASSERT_EQ(APUClock.ratioDenominator, c.denominator);
    ParkSMP();
    const int64_t start = SMP.clockCounter;
    const int64_t low = 1364 * int64_t(c.numerator) / c.denominator;
    int64_t previous = 0;
    for (int line = 1; line <= c.lines; line++) {
        EndLine();
        int64_t total = start - SMP.clockCounter;
        ASSERT_EQ(total, int64_t(line) * 1364 * c.numerator / c.denominator) << "line " << line;
        ASSERT_TRUE(total - previous == low || total - previous == low + 1) << "line " << line;
        previous = total;
    }
    EXPECT_EQ(APUClock.cycleRemainder, uint64_t(c.lines) * 1364 * c.numerator % c.denominator);
}

// The SPC700 runs 32 clocks per sample at 32,040 Hz: 1,025,280 clocks a
// second. Against the NTSC master clock of 236,250,000 / 11 Hz that is
// 11,278,080 / 236,250,000 = 15,664 / 328,125 clocks per master cycle; against
// the PAL master clock of 21,281,370 Hz, 1,025,280 / 21,281,370 = 34,176 /
// 709,379. Speed-up 3 runs it 256 / 253 as fast: the denominators times
// 253 / 256, rounded down (328,125 x 253 = 83,015,625 -> 324,279; 709,379 x
// 253 = 179,472,887 -> 701,065).
INSTANTIATE_TEST_SUITE_P(Regions, APURatioTest,
                         ::testing::Values(RatioCase{"NTSCOneMinute", 0, 0, 15664, 328125, 262 * 3600},
                                           RatioCase{"PALOneMinute", 1, 0, 34176, 709379, 312 * 3000},
                                           RatioCase{"PALSpeedup3", 1, 3, 34176, 701065, 312 * 50},
                                           RatioCase{"NTSCSpeedup3", 0, 3, 15664, 324279, 262 * 60}),
                         [](const auto &info) { return std::string(info.param.name); });

// A reference cycle loaded from a state may lie anywhere; the distance is
// taken in wrapping 32-bit arithmetic.
TEST_F(APUCatchUpTest, FarReferenceCycleWraps)
{
    ParkSMP();
    int32_t before = SMP.clockCounter;
    APUClock.referenceCycle = INT32_MIN;
    APUClock.cycleRemainder = 0;
    CPU.Cycles = 1000;
    CrvReadAPUPort(0);
    uint32_t t = (static_cast<uint32_t>(1000) - static_cast<uint32_t>(INT32_MIN)) * 15664u;
    EXPECT_EQ(before - SMP.clockCounter, static_cast<int32_t>(t / 328125));
    EXPECT_EQ(APUClock.cycleRemainder, t % 328125);
    EXPECT_EQ(APUClock.referenceCycle, 1000);
}

// Without a samples-available handler a line end only skips the call: the
// samples stay in the ring for a later handler.
TEST_F(APUCatchUpTest, NoHandlerLeavesTheSamplesInTheRing)
{
    CrvSetSampleReadyHook(nullptr, nullptr);
    ParkSMP();
    for (int32_t held : {46, 48, 200}) {
        mainRing.readIndex = 0;
        mainRing.writeIndex = held;
        int before = host.samplesNotifications();
        EndLine();
        EXPECT_EQ(host.samplesNotifications(), before) << held;
        EXPECT_EQ(CrvSampleRingHeld(mainRing), held);
    }
}

// 32,040 Hz in, 48,000 Hz out: the count follows the ratio, every promised
// value is delivered, and the bits are pinned (the resampler is compiled
// without contraction or fast-math).
TEST_F(APUCatchUpTest, ResamplesTo48kHzBitExactly)
{
    CoreSettings.SoundPlaybackRate = 48000;
    CrvInitSoundBuffers(32);
    const int frames = 1500;
    for (int i = 0; i < frames; i++)
        CrvSampleRingPush(mainRing, static_cast<int16_t>(std::lround(20000 * std::sin(i * 0.05))),
                          static_cast<int16_t>((i * 977) % 30000 - 15000));
    int count = CrvCountOutputSamples();
    EXPECT_EQ(count % 2, 0);
    EXPECT_NEAR(count / 2, frames * 48000.0 / 32040.0, 3.0);
    std::vector<int16_t> out(static_cast<size_t>(count));
    ASSERT_TRUE(CrvMixOutputSamples(out.data(), count));
    EXPECT_LE(CrvSampleRingHeld(mainRing), 4);
    EXPECT_EQ(corvid::test::Fnv1a64(out.data(), out.size() * 2), 0xbbe21404870562cfull);
    // Output frame k lies at input frame k x 32040 / 48000 - 3 (between
    // history frames 1 and 2, the newest consumed frame being 3): on a slow
    // sine the curve stays close to it.
    for (int k = 100; k < 2000; k += 97) {
        double x = k * 32040.0 / 48000.0 - 3;
        EXPECT_NEAR(out[2 * k], 20000 * std::sin(x * 0.05), 40.0) << k;
    }
    CrvInitSoundBuffers(0);
}

struct RateCase {
    int free;
    int total;
    uint32_t limit;
    double factor;
    float ratio;  // input frames per output frame: 32,040 / 48,000 = 0.6675, times the factor
};

class APURateTest : public APUCatchUpTest, public ::testing::WithParamInterface<RateCase> {
    void TearDown() override
    {
        CoreSettings.DynamicRateControl = 0;
        CoreSettings.DynamicRateLimit = 5;
        CrvAdjustSoundRate(1, 2);
        APUCatchUpTest::TearDown();
    }
};

// The factor stays within the limit, the limit within a half, whatever the
// driver reports as its free space.
TEST_P(APURateTest, FactorStaysWithinItsLimit)
{
    const RateCase &c = GetParam();
    CoreSettings.DynamicRateControl = 1;
    CoreSettings.DynamicRateLimit = c.limit;
    CrvAdjustSoundRate(c.free, c.total);
    EXPECT_DOUBLE_EQ(APUClock.dynamicRateFactor, c.factor);
    EXPECT_FLOAT_EQ(mainRing.ratio, c.ratio);
}

INSTANTIATE_TEST_SUITE_P(
    Fill, APURateTest,
    ::testing::Values(RateCase{0, 1000, 5, 1.005, 0.6708375f}, RateCase{1000, 1000, 5, 0.995, 0.6641625f},
                      RateCase{250, 1000, 5, 1.0025, 0.66916875f}, RateCase{5000, 1000, 5, 0.995, 0.6641625f},
                      RateCase{-7, 1000, 5, 1.005, 0.6708375f}, RateCase{INT_MAX, 1000, 5, 0.995, 0.6641625f},
                      RateCase{INT_MIN, 1000, 5, 1.005, 0.6708375f}, RateCase{0, 1000, 4000000, 1.5, 1.00125f},
                      RateCase{1000, 1000, 4000000, 0.5, 0.33375f},
                      // no buffer size: the factor stays 1
                      RateCase{1, 0, 5, 1.0, 0.6675f}));

}  // namespace
