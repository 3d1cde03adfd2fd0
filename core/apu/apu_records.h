// Process-wide records the sound unit's parts share: the catch-up clock
// between the main CPU and the SPC700 (with the S-DSP's clock debt and the
// four CPU-to-SPC700 port bytes), the samples-ready hook and the two
// resampling rings.
#pragma once
#include <cstdint>
#include <type_traits>

struct APUClockState {
    int32_t referenceCycle;   // main-CPU cycle the SPC700 has been caught up to
    uint32_t cycleRemainder;  // fraction of an SPC700 clock, in 1/ratioDenominator
    uint32_t ratioNumerator;  // SPC700 clocks per ratioDenominator master cycles
    uint32_t ratioDenominator;
    int32_t speedupDivisor;  // 256 minus the speed-up value
    double dynamicRateFactor;
    int32_t dspClockDebt;   // SPC700 clocks the S-DSP has not run yet
    uint8_t inputPorts[4];  // last bytes the main CPU wrote to $2140-$2143
    // SPC700 RAM the S-DSP's echo may write before it next runs: from
    // echoWatchBase, echoWatchSize bytes (wrapping at 64 KB; 0 when none).
    uint16_t echoWatchBase;
    uint32_t echoWatchSize;
    // Of the debt, the clocks a line end left to the S-DSP (see
    // CrvPaySDSPClockDebtToLastOutput); 0 once they are run. Not saved: a
    // saved state has them run first.
    int32_t dspClocksDeferred;
};
static_assert(std::is_trivially_copyable_v<APUClockState>);

extern APUClockState APUClock;

struct SampleReadyHookRecord {
    void (*callback)(void *user);
    void *user;
};

extern SampleReadyHookRecord SampleReadyHook;

// Interleaved signed 16-bit stereo values between a producer and the mixer.
struct SampleRing {
    int32_t writeIndex;
    int32_t size;  // in values, always even
    int32_t readIndex;
    int16_t *buffer;
    float ratio;     // input frames per output frame
    float position;  // between history frames 1 and 2
    int32_t historyLeft[4];
    int32_t historyRight[4];
};
static_assert(std::is_trivially_copyable_v<SampleRing>);

extern SampleRing mainRing;
extern SampleRing msu1Ring;

inline int32_t CrvSampleRingHeld(const SampleRing &ring)
{
    int32_t held = ring.writeIndex - ring.readIndex;
    return held < 0 ? held + ring.size : held;
}

// Appends one stereo frame when two values of room stay free; drops it otherwise.
inline void CrvSampleRingPush(SampleRing &ring, int16_t left, int16_t right)
{
    if (ring.size - CrvSampleRingHeld(ring) - 2 < 2)
        return;
    ring.buffer[ring.writeIndex] = left;
    ring.buffer[ring.writeIndex + 1] = right;
    // The index stays below the size, so the wrap is one subtraction (the
    // remainder it stands for costs a division per sample).
    const int32_t next = ring.writeIndex + 2;
    ring.writeIndex = next >= ring.size ? next - ring.size : next;
}
