// The sound unit runs behind the main CPU and is caught up only when the
// two can observe each other: at port accesses and at every line end.
#include "apu/apu.h"
#include "apu/apu_output.h"
#include "apu/apu_records.h"
#include "apu/sdsp.h"
#include "apu/spc700.h"
#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "cpu/cpu_state.h"

namespace {

// Runs the SPC700 for `clocks` more clocks, the S-DSP paid whenever it
// would otherwise fall further behind than its read watch looks ahead (the
// clocks a line end defers are run before the SPC700's next write, so they
// do not count). A line holds fewer clocks than that: only a speed-up or a
// long stretch without a line end has the S-DSP paid here, and only while
// a voice's reads are watched.
void RunSMPClocks(int32_t clocks)
{
    for (;;) {
        const int32_t room = kSDSPReadWatchReach - (APUClock.dspClockDebt - APUClock.dspClocksDeferred);
        if (clocks <= room || !CrvSDSPReadsWatched())
            break;
        if (room > 0) {
            SMP.clockCounter -= room;
            clocks -= room;
            CrvRunSMP(SMP);
        }
        CrvPaySDSPClockDebt();
    }
    SMP.clockCounter -= clocks;
    CrvRunSMP(SMP);
}

// Converts the main CPU's elapsed master cycles to SPC700 clocks (the
// remainder carried, all in wrapping 32-bit arithmetic) and runs the SPC700.
void CatchUp()
{
    // Subtracted unsigned: a loaded reference cycle may lie anywhere.
    uint32_t elapsed = static_cast<uint32_t>(CPU.Cycles) - static_cast<uint32_t>(APUClock.referenceCycle);
    uint32_t t = elapsed * APUClock.ratioNumerator + APUClock.cycleRemainder;
    APUClock.cycleRemainder = t % APUClock.ratioDenominator;
    RunSMPClocks(static_cast<int32_t>(t / APUClock.ratioDenominator));
    APUClock.referenceCycle = CPU.Cycles;
}

}  // namespace

uint8_t CrvReadAPUPort(uint8_t port)
{
    CatchUp();
    return CrvReadSMPOutputPort(SMP, port);
}

void CrvWriteAPUPort(uint8_t port, uint8_t value)
{
    CatchUp();
    APUClock.inputPorts[port & 3] = value;
}

void CrvSyncAPUAtLineEnd()
{
    CatchUp();
    CrvPaySDSPClockDebtToLastOutput();
    // The host's samples-available handler (CrvSetSampleReadyHook); without
    // one the samples simply stay in the ring.
    if (CrvSampleRingHeld(mainRing) >= 48 && SampleReadyHook.callback)
        SampleReadyHook.callback(SampleReadyHook.user);
}

void CrvSetAPUReferenceCycle(int32_t cycle) { APUClock.referenceCycle = cycle; }

void CrvSetSampleReadyHook(void (*callback)(void *), void *user)
{
    SampleReadyHook.callback = callback;
    SampleReadyHook.user = user;
}

// A speed-up of 256 or more leaves no divisor (the next catch-up would
// divide by zero) and a negative one can overflow the denominator: such a value
// is refused and the SPC700 runs at its normal rate.
void CrvSetAPUSpeedup(int32_t hack)
{
    if (hack < 0 || hack > 255) {
        CrvLog("APU speedup hack %d refused: it must lie in 0-255\n", hack);
        hack = 0;
    }
    if (hack != 0)
        CrvLog("APU speedup hack: %d\n", hack);
    APUClock.speedupDivisor = 256 - hack;
    uint32_t divisor = static_cast<uint32_t>(APUClock.speedupDivisor);
    if (CoreSettings.PAL) {
        APUClock.ratioNumerator = 34176;
        APUClock.ratioDenominator = (709379u * divisor) >> 8;
    } else {
        APUClock.ratioNumerator = 15664;
        APUClock.ratioDenominator = (328125u * divisor) >> 8;
    }
    CrvUpdateSoundRatios();
}
