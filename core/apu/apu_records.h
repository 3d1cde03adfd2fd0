// Process-wide records the sound unit's parts share: the catch-up clock
// between the main CPU and the SPC700, with the S-DSP's clock debt and the
// four CPU-to-SPC700 port bytes.
#pragma once
#include <cstdint>
#include <type_traits>

struct APUClockState {
    int32_t referenceCycle;      // main-CPU cycle the SPC700 has been caught up to
    uint32_t cycleRemainder;     // fraction of an SPC700 clock, in 1/ratioDenominator
    uint32_t ratioNumerator;     // SPC700 clocks per ratioDenominator master cycles
    uint32_t ratioDenominator;
    int32_t speedupDivisor;      // 256 minus the speed-up value
    double dynamicRateFactor;
    int32_t dspClockDebt;        // SPC700 clocks the S-DSP has not run yet
    uint8_t inputPorts[4];       // last bytes the main CPU wrote to $2140-$2143
};
static_assert(std::is_trivially_copyable_v<APUClockState>);

extern APUClockState APUClock;
