/*
 * Implements FramePacer::wait with nanoseconds on the monotonic clock. Each call moves due_ on by
 * one period, sleeps most of the way there and then yields for the rest.
 */
#include "frame_pacer.h"

#include <errno.h>
#include <sched.h>
#include <time.h>

namespace platform {

namespace {
int64_t Now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
}  // namespace

void FramePacer::wait(double rate)
{
    if (rate <= 0)
        return;
    const int64_t period = static_cast<int64_t>(1e9 / rate);
    int64_t now = Now();
    // A first call, or one more than four periods late (at 60 frames per second, 4 × 16666666 ns,
    // about 66.7 ms), restarts the schedule from now without waiting.
    if (due_ == 0 || now - due_ > 4 * period) {
        due_ = now + period;
        return;
    }
    due_ += period;
    // Sleep to about a millisecond before the due time, then yield.
    int64_t sleepUntil = due_ - 1000000;
    if (sleepUntil > now) {
        timespec ts{static_cast<time_t>(sleepUntil / 1000000000), static_cast<long>(sleepUntil % 1000000000)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {}
    }
    while (Now() < due_)
        sched_yield();
}

}  // namespace platform
