/*
 * Implements FrameThrottle on one replaceable microsecond clock that every instance shares.
 * setRate fixes the period and reset anchors baseMicros at now. waitForFrame and advance each move
 * baseMicros on by one period. sleepUntilDue waits for baseMicros plus one period: on the real
 * clock it sleeps until kSpinMicros before that time, then yields.
 */
#include "frame_throttle.h"

#include <cerrno>
#include <sched.h>
#include <time.h>

namespace {
int64_t MonotonicMicros()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec) / 1000;
}

FrameThrottle::Clock clockSource = MonotonicMicros;

void SleepUntilMicros(int64_t due)
{
    timespec ts{static_cast<time_t>(due / 1000000), static_cast<long>(due % 1000000) * 1000};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {}
}
}  // namespace

void FrameThrottle::setClock(Clock clock) { clockSource = clock ? clock : MonotonicMicros; }

int64_t FrameThrottle::nowMicros() { return clockSource(); }

void FrameThrottle::setRate(double rate)
{
    frameRate = rate;
    periodSeconds = 1.0 / rate;
    periodMicros = static_cast<int64_t>(periodSeconds * 1000000.0);
}

double FrameThrottle::framesLate() const
{
    if (periodMicros == 0)
        return 0.0;
    // The integer division truncates toward zero: at 60 frames per second (16666 µs), 40000 µs
    // past the due time gives 2.
    return static_cast<double>((nowMicros() - (baseMicros + periodMicros)) / periodMicros);
}

void FrameThrottle::reset() { baseMicros = nowMicros(); }

void FrameThrottle::sleepUntilDue()
{
    const int64_t due = baseMicros + periodMicros;
    int64_t now = nowMicros();
    const int64_t remaining = due - now;
    // More than an eighth of a period late (2083 µs at 16666 µs) drops the lost time: the slot
    // restarts at now and nothing waits.
    if (remaining < -(periodMicros / 8)) {
        baseMicros = now;
        return;
    }
    // The sleep only applies to the real clock; a test clock is advanced by
    // the test and would never be reached by sleeping.
    if (clockSource == MonotonicMicros && remaining > kSpinMicros)
        SleepUntilMicros(due - kSpinMicros);
    while (due - nowMicros() > 0)
        sched_yield();
}
