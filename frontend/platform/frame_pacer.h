// Holds each frame back until its due time on the monotonic clock.
#pragma once
#include <cstdint>

namespace platform {

class FramePacer {
public:
    // Sleeps until one frame at `rate` frames per second after the last
    // due time. Falls back into step after a stall instead of racing.
    void wait(double rate);
    void reset() { due_ = 0; }

private:
    int64_t due_ = 0;  // nanoseconds, CLOCK_MONOTONIC
};

}  // namespace platform
