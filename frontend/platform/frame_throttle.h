// Paces the emulation thread to the console's frame rate: sleeps on the
// monotonic clock until shortly before a frame's due time, then yields until
// it is reached. A throttle that has fallen more than an eighth of a frame
// behind gives up the lost time instead of racing to catch up.
#pragma once
#include <cstdint>

class FrameThrottle {
public:
    void setRate(double rate);
    // Whole periods past the current slot's due time (negative when early).
    double framesLate() const;
    // Consumes a slot without waiting (a skipped frame).
    void advance() { baseMicros += periodMicros; }
    // The current slot starts now.
    void reset();
    void sleepUntilDue();
    void waitForFrame()
    {
        sleepUntilDue();
        baseMicros += periodMicros;
    }

    // The steady clock in microseconds; tests replace it.
    using Clock = int64_t (*)();
    static void setClock(Clock clock);
    static int64_t nowMicros();
    // Time before the due time at which sleeping stops, in microseconds.
    static constexpr int64_t kSpinMicros = 1000;

    double frameRate = 0.0;
    double periodSeconds = 0.0;
    int64_t periodMicros = 0;
    int64_t baseMicros = 0;
};
